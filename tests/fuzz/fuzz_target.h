// The entry point of every fuzz target: libFuzzer calls it with each input,
// and the replay runner calls it with the files of the target's corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// A folder of this process for the files a target writes, removed at exit.
const std::filesystem::path& scratchFolder();

}  // namespace fuzz
