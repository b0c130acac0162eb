// Jobs and allocation keys without a window: the clearing when the screen
// opens, the save of a row by its type and the items of the type list.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "company/job_logic.h"
#include "job_rows.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using job_rows::Row;

// A jobs table in a folder of its own.
class Jobs {
public:
    // dir_ is declared before table_, so the table is destroyed before its temporary folder is
    // removed.
    explicit Jobs(const std::vector<Row>& rows) {
        path_ = std::filesystem::path(dir_.path().toStdString()) / "munkak.dbf";
        tables::Table::create(path_, tables::layout::jobFields());
        table_ = tables::Table::open(path_, tables::OpenMode::Exclusive);
        job_rows::append(*table_, rows);
    }
    tables::Table& table() { return *table_; }
    // The whole file is read for byte comparisons, and an empty array is returned if it cannot be
    // opened.
    QByteArray bytes() const {
        QFile f(QString::fromStdString(path_.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The rows that are not deleted, as "code|name|account|type".
    std::vector<std::string> live() const {
        std::vector<std::string> out;
        // Deleted rows are skipped, and a null type shows as "-" so that it stays apart from a
        // stored 0.
        for (uint32_t r = 0; r < table_->recordCount(); ++r) {
            if (table_->isDeleted(r)) continue;
            const tables::Value type = table_->get(r, "tipus_kod");
            out.push_back(table_->get(r, "m_szam").asText() + "|" + table_->get(r, "megnevezes").asText() + "|" +
                          table_->get(r, "szamlaszam").asText() + "|" + (type.isNull() ? "-" : type.asText()));
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<tables::Table> table_;
};

// Every kind of row the job costing and the users leave behind.
const std::vector<Row> kMixed = {
    {"M1", "Híd", "", 1, 5000, 12000},
    {"", "Bevétel kulcs", "911", 3, 300, 0},
    {"M2", "Költségviselő", "", 2, 100, 100},     // the job costing's own row
    {"", "Költség kulcs", "811", 4, 0, 700},
    {"", "Vetítés", "", 5, 40, 40},               // the job costing's own row
    {"X1", "Típus nélkül", "", std::nullopt, 7, 8},
    {"X0", "Nulla", "", 0, 9, 9},
    {"X7", "Hetes", "", 7, 1, 2},
    {"M3", "Törölt munka", "", 2, 99, 99, true},  // deleted already
};

// From kMixed, the rows of types 2 and 5 are deleted, while types 1, 3, 4, 0, 7 and a null type
// stay. M3 was deleted before. Every kept row, such as X1 with 7 and 8, ends with 0 in both
// figures, not null.
TEST(JobReset, DeletesTheJobCostingsRowsAndZeroesEveryFigure) {
    Jobs jobs(kMixed);
    jobs::clearWorkingFigures(jobs.table());

    EXPECT_EQ(jobs.live(), (std::vector<std::string>{"M1|Híd||1", "|Bevétel kulcs|911|3", "|Költség kulcs|811|4",
                                                     "X1|Típus nélkül||-", "X0|Nulla||0", "X7|Hetes||7"}));
    tables::Table& t = jobs.table();
    for (uint32_t r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r)) continue;
        for (const char* field : {"osszeg", "osszesen"}) {
            const tables::Value v = t.get(r, field);
            EXPECT_FALSE(v.isNull()) << "row " << r << " " << field;
            EXPECT_EQ(v.asInt(), 0) << "row " << r << " " << field;
        }
    }
    // All nine records remain, the deleted ones only marked.
    EXPECT_EQ(t.recordCount(), kMixed.size());  // rows are marked, never removed from the file
}

// A reset run on a table already reset must leave the file unchanged apart from its header date.
TEST(JobReset, SecondResetChangesNothing) {
    Jobs jobs(kMixed);
    jobs::clearWorkingFigures(jobs.table());
    const QByteArray once = jobs.bytes();
    jobs::clearWorkingFigures(jobs.table());
    const QByteArray twice = jobs.bytes();
    ASSERT_EQ(twice.size(), once.size());
    // Bytes 1 to 3 hold the date of the last change.
    EXPECT_EQ(twice.left(1), once.left(1));
    EXPECT_EQ(twice.mid(4), once.mid(4));
}

// With no records, the reset neither fails nor adds a row.
TEST(JobReset, EmptyTableStaysEmpty) {
    Jobs jobs({});
    jobs::clearWorkingFigures(jobs.table());
    EXPECT_EQ(jobs.table().recordCount(), 0u);
}

// Each case pairs a stored row and an entry with the "code|name|account|type" the row must read
// afterwards.
struct SaveCase {
    const char* what;
    Row before;
    jobs::JobEntry entry;
    std::string after;  // code|name|account|type
};

// The chosen type decides which field the entry writes. A job writes its code and ignores the
// account ("999" is dropped), and a key writes its account and keeps the old code. With no type,
// only the name and type 0 are written, keeping M1 and 311.
TEST(JobSave, WritesTheFieldOfTheChosenTypeOnly) {
    const QString job = QStringLiteral("1 - Munka ");
    const QString revenueKey = QStringLiteral("3 - Bevétel arányos (Bev/kiad)");
    const QString costKey = QStringLiteral("4 -Költség arnyos (Bev/Kiad)");
    const SaveCase cases[] = {
        {"a job's code and name", {"M1", "Régi", "", 1}, {"M7", "Új név őű", "999", job}, "M7|Új név őű||1"},
        {"a job turned into a revenue key keeps its code", {"M1", "Híd", "", 1}, {"", "Kulcs", "911", revenueKey},
         "M1|Kulcs|911|3"},
        {"a job turned into a cost key keeps its code", {"M1", "Híd", "", 1}, {"", "Kulcs", "811", costKey},
         "M1|Kulcs|811|4"},
        {"a key turned into a job keeps its account", {"", "Kulcs", "911", 3}, {"M5", "Munka", "", job}, "M5|Munka|911|1"},
        {"no type chosen: name and type 0 only", {"M1", "Híd", "311", 1}, {"M9", "Más", "5", QString()}, "M1|Más|311|0"},
        {"texts as typed, blanks before them kept", {"", "", "", std::nullopt}, {" M 2", "  név", "", job}, " M 2|  név||1"},
        {"an empty name is stored empty", {"M1", "Híd", "", 1}, {"M1", "", "", job}, "M1|||1"},
    };
    for (const SaveCase& c : cases) {
        Jobs jobs({c.before});
        tables::Table& t = jobs.table();
        // withEntry returns the changed record and update writes it back to row 0.
        t.update(0, jobs::withEntry(t.record(0), c.entry));
        EXPECT_EQ(jobs.live(), std::vector<std::string>{c.after}) << c.what;
    }
}

TEST(JobSave, TextTooWideForItsFieldIsRefused) {
    Jobs jobs({{"M1", "Híd", "", 1}});
    tables::Table& t = jobs.table();
    // The throw comes from withEntry before any update, so the stored row is left as it was.
    EXPECT_THROW(jobs::withEntry(t.record(0), {"M123456789X", "Híd", "", QStringLiteral("1 - Munka ")}), tables::TableError);
    EXPECT_EQ(jobs.live(), std::vector<std::string>{"M1|Híd||1"});
}

// typeCode takes the leading number of an item, so "" and "Munka" give 0 and "7x" gives 7.
// itemOfType maps codes 1, 3 and 4 to positions 0 to 2, any other code or null to -1, and a double
// 1.0 the same as 1.
TEST(JobTypes, CodeOfAnItemAndItemOfACode) {
    const QStringList& items = jobs::typeItems();
    ASSERT_EQ(items.size(), 3);
    const std::pair<QString, int> codes[] = {{items[0], 1}, {items[1], 3}, {items[2], 4}, {"", 0}, {"Munka", 0}, {"7x", 7}};
    for (const auto& [item, code] : codes) EXPECT_EQ(jobs::typeCode(item), code) << item.toStdString();

    const std::pair<tables::Value, int> positions[] = {
        {tables::Value(1), 0}, {tables::Value(3), 1}, {tables::Value(4), 2}, {tables::Value(2), -1},
        {tables::Value(5), -1}, {tables::Value(0), -1}, {tables::Value(), -1}, {tables::Value(1.0), 0},
    };
    for (const auto& [code, position] : positions) EXPECT_EQ(jobs::itemOfType(code), position) << code.asText();
}

// The same positions come back from values read out of the table, with the null type giving -1.
TEST(JobTypes, ItemOfAStoredCodeReadsBackFromTheTable) {
    Jobs jobs({{"M1", "", "", 1}, {"", "", "911", 3}, {"", "", "811", 4}, {"X", "", "", std::nullopt}});
    const std::vector<int> expected = {0, 1, 2, -1};
    for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(jobs::itemOfType(jobs.table().get(r, "tipus_kod")), expected[r]) << r;
}

}  // namespace
