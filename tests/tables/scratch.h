// A fresh folder for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tables/dbf.h"

namespace tables::testing {

// Each test gets its own folder under the system temp directory, created before the test and
// removed after it. Tests reach files there through file() and read or patch their raw bytes with
// readBytes and writeBytes.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        setSyncWrites(false);
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite name, the test name and the process id together keep two tests, or two runs of
        // the same binary at once, out of each other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("tavira-tables-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
               std::to_string(::getpid()));
        // Removes a folder of the same name left behind by a run that never reached TearDown, so
        // every test starts empty.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path file(const std::string& name) const { return dir / name; }

    // Reads the whole file byte for byte, with no newline translation, so tests can patch a
    // table's bytes and write them back.
    static std::string readBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Truncates first, so the file holds exactly the given bytes afterwards.
    static void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path dir;
};

}  // namespace tables::testing
