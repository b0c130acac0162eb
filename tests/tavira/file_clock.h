// The file system's clock: a write is stamped with the coarse clock's time,
// so a table looked at while its modification time is not yet behind that
// clock may still change under the same time (a racy look, which the table
// layer does not trust).  A test that needs a file's time to be behind
// waits for that clock instead of sleeping for a guess of its step.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace file_clock {

// Waits until the coarse clock is past path's modification time (2 s past
// it for a file system that keeps whole milliseconds or coarser); false when
// that did not come within limit, or the file cannot be looked at.
inline bool waitUntilBehind(const std::filesystem::path& path,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    const int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t margin = modified % 1000000 == 0 ? 2'000'000'000 : 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec > modified + margin) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polling the clock, with a deadline
    }
}

}  // namespace file_clock
