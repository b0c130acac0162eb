// What the benchmarks share: the seeded numbers their generated journals are
// made of, the clock of their timings, and the temporary folder they write
// the company to.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tables/layouts.h"
#include "tables/paths.h"

namespace bench {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time of a plain read of a file, the measure every step is compared with.
inline double plainRead(const std::filesystem::path& file) {
    std::vector<char> buffer(1 << 20);
    auto start = std::chrono::steady_clock::now();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint64_t sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) sum += static_cast<unsigned char>(buffer[0]);
    ::close(fd);
    const double s = secondsSince(start);
    if (sum == 1) std::printf(" ");
    return s;
}

// The seconds of every run of a step.  Its figure is their median, given
// with the least and the most of them: one run moves with the machine's load
// and the state of its page cache, and the spread says by how much.
struct Runs {
    std::vector<double> seconds;

    double median() const {
        if (seconds.empty()) return 0;
        std::vector<double> v = seconds;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    // "median (least to most)", or the one run's seconds.
    std::string text(const char* format = "%.4f") const {
        if (seconds.empty()) return "-";
        const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
        char a[32], b[32], c[32];
        std::snprintf(a, sizeof a, format, median());
        std::snprintf(b, sizeof b, format, *low);
        std::snprintf(c, sizeof c, format, *high);
        return seconds.size() == 1 ? std::string(a) : std::string(a) + " (" + b + " to " + c + ")";
    }
};

// How many times a quick step runs.
constexpr int kRuns = 5;

// f run `runs` times, each timed.
template <typename F>
Runs timed(int runs, F&& f) {
    Runs r;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        r.seconds.push_back(secondsSince(start));
    }
    return r;
}

// The load average of the last minute, from /proc/loadavg (-1 when unknown).
inline double loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return -1;
    double load = -1;
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
    return load;
}

// splitmix64: the same journal on every machine and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    int64_t below(int64_t n) { return static_cast<int64_t>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(below(static_cast<int64_t>(items.size())))];
    }

private:
    uint64_t state_;
};

// Removes the temporary folder this run made, and nothing else.
struct OwnedFolder {
    std::filesystem::path path;
    bool remove = false;
    ~OwnedFolder() {
        if (!remove) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A command-line argument that is a whole number.
inline bool wholeArgument(std::string_view v, uint64_t& out) {
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size();
}

// The arguments of the benchmarks over a generated company: --lines N (a
// whole number above 0) and --folder DIR.  False, with the usage, on anything
// else.
inline bool linesAndFolder(int argc, char** argv, uint64_t& lines, std::optional<std::filesystem::path>& folder) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--lines" && i + 1 < argc && wholeArgument(argv[i + 1], lines) && lines > 0) {
            ++i;
        } else if (a == "--folder" && i + 1 < argc) {
            folder = std::filesystem::path(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--lines N] [--folder DIR]\n", argv[0]);
            return false;
        }
    }
    return true;
}

// A timed step and the table of steps: each step's median, its ratio to the
// plain read's median, and its runs' spread; then the load average.
struct Step {
    const char* step;
    Runs runs;
};
inline void printSteps(const std::vector<Step>& steps, const Runs& plain) {
    std::printf("\n%-44s %10s %13s   %s\n", "step (median)", "seconds", "x plain read", "seconds: median (least to most)");
    std::printf("%s\n", std::string(110, '-').c_str());
    for (const Step& r : steps)
        std::printf("%-44s %10.4f %13.2f   %s\n", r.step, r.runs.median(),
                    plain.median() > 0 ? r.runs.median() / plain.median() : 0.0, r.runs.text().c_str());
    std::printf("load average (1 minute) at the end: %.2f\n", loadAverage());
}

// The company folder of a run: DIR of --folder, made when missing and kept
// (false, with a message, when it holds a journal already), or a new
// temporary folder named after prefix, removed at the end.
inline bool companyFolder(OwnedFolder& folder, const std::optional<std::filesystem::path>& given, const char* prefix) {
    namespace fs = std::filesystem;
    if (given) {
        folder.path = *given;
        fs::create_directories(folder.path);
        if (tables::resolvePath(folder.path / std::string(tables::layout::kJournal))) {
            std::fprintf(stderr, "%s already holds a journal\n", folder.path.c_str());
            return false;
        }
        return true;
    }
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return false;
    folder.path = pattern;
    folder.remove = true;
    return true;
}

}  // namespace bench
