// Values quoted in messages: cut to a readable length, the cut said, UTF-8
// sequences kept whole; and the table layer's refusals quote through it.
#include <gtest/gtest.h>

#include <string>

#include "scratch.h"
#include "tables/dbf.h"
#include "tables/quoting.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

std::string times(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Quoting, LongValuesAreCutAndSaySo) {
    const std::string eighty = times("a", 80);
    struct Case {
        const char* name;
        std::string text, quotedText;
    } cases[] = {
        {"short", "A-1", "„A-1”"},
        {"empty", "", "„”"},
        {"exactly the length", eighty, "„" + eighty + "”"},
        {"one beyond", eighty + "b", "„" + eighty + "…” (rövidítve)"},
        {"two-byte letters cut whole", times("ő", 81), "„" + times("ő", 80) + "…” (rövidítve)"},
        {"four-byte letters cut whole", times("😀", 90), "„" + times("😀", 80) + "…” (rövidítve)"},
        // Bytes that are no UTF-8 at all are cut too, by the byte.
        {"stray continuation bytes", times("\x80", 1000), "„" + times("\x80", 320) + "…” (rövidítve)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quotedValue(c.text), c.quotedText);
    }
}

class QuotedRefusals : public ScratchFolder {};

// A value of 1 MB that a field cannot take: the refusal names the field and
// shows the value's beginning, not the whole of it.
TEST_F(QuotedRefusals, AHugeValueIsQuotedCut) {
    Table::create(file("t.dbf"), {{"NEV", 'C', 20, 0}, {"OSSZEG", 'N', 15, 0}, {"DATUM", 'D', 8, 0}});
    auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
    Record r = t->blankRecord();
    const std::string huge = "1" + std::string(1'000'000, 'x');
    for (const char* field : {"nev", "osszeg", "datum"}) {
        SCOPED_TRACE(field);
        try {
            r.set(field, huge);
            ADD_FAILURE() << "accepted";
        } catch (const TableError& e) {
            const std::string message = e.what();
            EXPECT_LT(message.size(), 300u);
            EXPECT_NE(message.find("„1" + std::string(79, 'x') + "…” (rövidítve)"), std::string::npos) << message;
        }
    }
}

}  // namespace
