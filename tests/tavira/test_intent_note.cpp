// The intent notes' one way to be written, read back and removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "books/intent_note.h"
#include "platform/file_writer.h"

namespace fs = std::filesystem;
namespace note = books::intent_note;

namespace {

class IntentNote : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return fs::path(dir.path().toStdString()) / name; }
    QTemporaryDir dir;
};

// Reading a missing note reports found as false. After write, the lines come back without their
// line ends, and the empty middle line is kept.
TEST_F(IntentNote, WrittenReadBackAndRemoved) {
    const fs::path path = file("x.pending");
    EXPECT_FALSE(note::read(path, 100).found);
    note::write(path, "1;2\n\nend\n");
    const note::Contents c = note::read(path, 100);
    EXPECT_TRUE(c.found && c.readable);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"1;2", "", "end"}));
    // remove returns 0 for both removal kinds: the first call deletes the note, the second finds
    // it already gone. An empty note is then readable and has no lines.
    for (const auto removal : {note::Removal::Synced, note::Removal::Unsynced}) {
        EXPECT_EQ(note::remove(path, removal), 0);  // once there, once already gone
        EXPECT_FALSE(fs::exists(path));
    }
    note::write(path, "");
    EXPECT_TRUE(note::read(path, 100).readable);
    EXPECT_TRUE(note::read(path, 100).lines.empty());
}

// What no writer of notes makes is found but not read.
TEST_F(IntentNote, WhatNoWriterMakesIsUnreadable) {
    const struct {
        const char* what;
        std::string bytes;
        size_t limit;
    } cases[] = {
        {"a last line without its end", "1;2\n3;4", 100},
        {"larger than its bound", std::string(101, '\n'), 100},
    };
    // Each case writes bytes that no writer makes: the last line has no line end, or there are 101
    // bytes against a limit of 100. Either way the note is found but not readable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file("x.pending"), std::ios::binary | std::ios::trunc) << c.bytes;
        const note::Contents read = note::read(file("x.pending"), c.limit);
        EXPECT_TRUE(read.found);
        EXPECT_FALSE(read.readable);
    }
    ASSERT_EQ(::mkfifo(file("fifo.pending").c_str(), 0600), 0);  // would block a reader
    EXPECT_FALSE(note::read(file("fifo.pending"), 100).readable);
    fs::create_directory(file("dir.pending"));
    EXPECT_FALSE(note::read(file("dir.pending"), 100).readable);
    // Removing a directory returns non-zero, unlike removing a note that is already gone.
    EXPECT_NE(note::remove(file("dir.pending"), note::Removal::Unsynced), 0);
}

// fields needs exactly the given number of fields: ";" with 2 gives two empty fields, while too
// many or too few give nullopt. number takes only decimal digits with an optional leading minus,
// within the int64 range: INT64_MIN parses, while 2^63, a lone minus, blanks, a plus sign or a
// trailing letter give nullopt.
TEST_F(IntentNote, FieldsAndNumbers) {
    EXPECT_EQ(note::fields("1;2;3", ';', 3), (std::vector<std::string_view>{"1", "2", "3"}));
    EXPECT_EQ(note::fields(";", ';', 2), (std::vector<std::string_view>{"", ""}));
    EXPECT_EQ(note::fields("1;2;3", ';', 2), std::nullopt);
    EXPECT_EQ(note::fields("1;2", ';', 3), std::nullopt);
    EXPECT_EQ(note::fields(std::string(100000, ';'), ';', 9), std::nullopt);
    EXPECT_EQ(note::number("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(note::number("0"), 0);
    for (const char* bad : {"", " 1", "1 ", "+1", "1x", "9223372036854775808", "-"})
        EXPECT_EQ(note::number(bad), std::nullopt) << bad;
}

}  // namespace
