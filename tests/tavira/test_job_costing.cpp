// Job costing without a window: the cost summary by job and account, the
// costing sheet with its allocation keys, the reset of the job table and
// what the run leaves in it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "job_rows.h"
#include "reports/job_costing_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

// The syncs this process asked for.
namespace sync_count {
int syncs = 0;
}

extern "C" int fdatasync(int fd) {
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    ++sync_count::syncs;
    return next(fd);
}

namespace {

namespace jc = reports::job_costing;

using Line = job_rows::JournalLine;

class JobCosting : public ::testing::Test {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        const std::filesystem::path folder = dir_.path().toStdString();
        tables::Table::create(folder / "sz_tavir.dbf", tables::layout::journalFields());
        tables::Table::create(folder / "munkak.dbf", tables::layout::jobFields());
        journal_ = tables::Table::open(folder / "sz_tavir.dbf", tables::OpenMode::Exclusive);
        jobs_ = tables::Table::open(folder / "munkak.dbf", tables::OpenMode::Exclusive);
    }
    void write(const std::vector<Line>& lines) { job_rows::append(*journal_, lines); }
    // The sheet of job, its rows as "text amount".
    QStringList sheet(const QString& job) {
        sheet_ = jc::costingSheet(*journal_, jc::readJobRows(*jobs_), job, {{"918", "Egyéb bevétel"}},
                                  jc::storedDecimals(*jobs_));
        QStringList out;
        for (size_t i = 1; i + 1 < sheet_.reportRows.size(); ++i)
            out << sheet_.reportRows[i][1] + " " + sheet_.reportRows[i][2];
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> journal_, jobs_;
    jc::Sheet sheet_;
};

TEST_F(JobCosting, SummaryByJobAndAccountWithItsJobTotals) {
    write({{"M1", 1, "911", false, 1000},
           {"M1", 1, "511", true, 400},
           {"", 3, "918", false, 50},   // posted to a key: under an empty job code
           {"", 0, "511", true, 999},   // no job: not counted
           {"M2", 1, "512", false, 30},  // a credit on a cost account
           {"M1", 1, "511", true, 100, 27}});  // only osszeg counts
    const auto rows = jc::costSummary(*journal_);
    EXPECT_EQ(rows, (std::vector<jc::SummaryRow>{{"", "918", 50, 0},
                                                 {"M1", "511", 500, 0},
                                                 {"M1", "911", 1000, 0},
                                                 {"M2", "512", 0, 30}}));
    QStringList printed;
    for (const jc::SummaryLine& l : jc::summaryLines(jc::summaryRows(rows)))
        printed << (l.total ? "Összesen" : l.cells[1] + "/" + l.cells[2]) + " " + l.cells[3] + " " + l.cells[4] + " " +
                       l.cells[5];
    EXPECT_EQ(printed, (QStringList{"/918 50.00 0.00 50.00", "Összesen 50.00 0.00 50.00", "M1/511 500.00 0.00 500.00",
                                    "M1/911 1000.00 0.00 1000.00", "Összesen 1500.00 0.00 1500.00",
                                    "M2/512 0.00 30.00 -30.00", "Összesen 0.00 30.00 -30.00"}));
    EXPECT_TRUE(jc::summaryLines(jc::summaryRows({})).empty());
}

TEST_F(JobCosting, TheCaseOfOneJob) {
    write({{"M1", 1, "911", false, 1000}, {"M1", 1, "511", true, 400}});
    const auto rows = jc::costSummary(*journal_);
    const auto lines = jc::summaryLines(jc::summaryRows(rows));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].cells[3] + " / " + lines[2].cells[4] + " / " + lines[2].cells[5],
              QString("1400.00 / 0.00 / 1400.00"));
}

TEST_F(JobCosting, TheSheetWithItsKeys) {
    // 300 x 300 / 2 700 = 33.33 for the revenue key, 33 as the job table's
    // whole-forint osszeg holds it; the cost keys share 300 over 3 000 of
    // other costs: 10.00 and 20.00.
    job_rows::append(*jobs_, {{"M1", "Első munka", "", 1},
                              {"", "", "918", 3},  // a revenue key without a name
                              {"", "Gépköltség", "581", 4},
                              {"", "Rezsi", "582", 4}});
    write({{"M1", 1, "511", true, 1000, 270},  // the job's cost with its VAT
           {"", 3, "918", false, 300},  // posted to the revenue key
           {"", 0, "919", false, 2700},  // other revenue
           {"", 4, "581", true, 100},
           {"", 4, "582", true, 200},
           {"M2", 1, "521", true, 1730}});  // another job's cost: other cost
    EXPECT_EQ(sheet("M1"), (QStringList{
                               "Bevételek -----", "Munka összes bevétele 0.00",
                               "Költségek -----", "511 1270.00", "Munka összes költségei 1270.00",
                               "Közvetett bevételek -----", "Egyéb bevétel 33.00", "Összes közvetett bevétel 33.00",
                               "Közvetett költségek -----", "Gépköltség 10.00", "Rezsi 20.00",
                               "Összes közvetett költség 30.00",
                           }));
    EXPECT_DOUBLE_EQ(sheet_.totals.revenueKeys, 300);
    EXPECT_DOUBLE_EQ(sheet_.totals.otherRevenue, 2700);
    EXPECT_DOUBLE_EQ(sheet_.totals.costKeys, 300);
    EXPECT_DOUBLE_EQ(sheet_.totals.otherCost, 3000);
}

// A key's part is listed, summed and kept as the job table's osszeg stores
// it (halves to the even number), so that the sheet and the table agree.
TEST(JobCostingParts, TheSheetListsThePartAsTheTableStoresIt) {
    const struct {
        int decimals;
        int64_t key, other;  // posted to the revenue key 918, and other revenue
        const char* listed;
    } cases[] = {
        {0, 300, 2700, "33.00"},  // 33.33
        {2, 300, 2700, "33.33"},  // a table whose osszeg keeps two decimals
        {0, 5, 10, "2.00"},       // 2.5
        {0, 7, 14, "4.00"},       // 3.5
        {1, 1, 40, "0.00"},       // 0.025: nothing at one decimal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString();
        std::vector<tables::FieldDef> jobLayout = tables::layout::jobFields();
        for (tables::FieldDef& f : jobLayout)
            if (f.name == "OSSZEG") f.decimals = c.decimals;
        tables::Table::create(folder / "sz_tavir.dbf", tables::layout::journalFields());
        tables::Table::create(folder / "munkak.dbf", jobLayout);
        auto journal = tables::Table::open(folder / "sz_tavir.dbf", tables::OpenMode::Exclusive);
        auto jobs = tables::Table::open(folder / "munkak.dbf", tables::OpenMode::Exclusive);
        job_rows::append(*jobs, {{"M1", "Első munka", "", 1}, {"", "Kulcs", "918", 3}});
        job_rows::append(*journal, std::vector<Line>{{"", 3, "918", false, c.key}, {"", 0, "919", false, c.other}});
        const jc::Sheet sheet = jc::costingSheet(*journal, jc::readJobRows(*jobs), "M1", {}, jc::storedDecimals(*jobs));
        QStringList listed;
        for (const auto& row : sheet.reportRows)
            if (row.size() == 3 && row[1] == "Kulcs") listed << row[2];
        if (QString(c.listed) == "0.00") EXPECT_TRUE(listed.isEmpty());  // a part of 0 is not listed
        else EXPECT_EQ(listed, QStringList{c.listed});
        jc::writeBack(*jobs, sheet);
        EXPECT_EQ(jc::twoDecimals(jobs->get(1, "osszeg").asDouble()), QString(c.listed));
    }
}

TEST_F(JobCosting, AClassWithoutOtherCostsAllocatesNothing) {
    job_rows::append(*jobs_, {{"M1", "Első munka", "", 1}, {"", "Gépköltség", "581", 4}});
    write({{"", 4, "581", true, 100}});
    EXPECT_EQ(sheet("M1"), (QStringList{"Bevételek -----", "Munka összes bevétele 0.00", "Költségek -----",
                                        "Munka összes költségei 0.00", "Közvetett bevételek -----",
                                        "Összes közvetett bevétel 0.00", "Közvetett költségek -----",
                                        "Összes közvetett költség 0.00"}));
    EXPECT_DOUBLE_EQ(sheet_.totals.costKeys, 100);
    EXPECT_DOUBLE_EQ(sheet_.totals.otherCost, 0);
}

TEST_F(JobCosting, TheTableKeepsNoWorkingRows) {
    job_rows::append(*jobs_, {{"M1", "Első munka", "", 1, 5, 6},
                              {"", "", "918", 3, 7, 8},
                              {"X", "régi munkasor", "511", 7},
                              {"Y", "típus nélkül", "", std::nullopt},
                              {"", "Rezsi", "582", 4},
                              {"M1", "", "511", 1}});  // a working row an interrupted run left
    jc::resetJobTable(*jobs_);
    write({{"", 3, "918", false, 300}, {"", 0, "919", false, 2700}, {"M1", 1, "911", false, 100}});
    const uint32_t before = jobs_->recordCount();
    sheet("M1");
    jc::writeBack(*jobs_, sheet_);
    EXPECT_EQ(jobs_->recordCount(), before);  // nothing appended
    std::vector<std::string> live;
    for (uint32_t r = 0; r < jobs_->recordCount(); ++r)
        if (!jobs_->isDeleted(r))
            live.push_back(jobs_->getText(r, jobs_->requireField("megnevezes")) + " " +
                           std::to_string(jobs_->get(r, "osszeg").asInt()) + " " +
                           std::to_string(jobs_->get(r, "osszesen").asInt()));
    // The key keeps its part (at the field's precision), its sum and the
    // name it lacked; the rows of other types went at the reset, and the
    // left working row after the run (a second M1 in the job lists otherwise).
    EXPECT_EQ(live, (std::vector<std::string>{"Első munka 0 0", "Egyéb bevétel 32 300", "Rezsi 0 0"}));
}

// The reset and the write-back of a run of 200 jobs each make their rows
// durable together: a few syncs, not one a row.
TEST_F(JobCosting, TheRunsWritesAreSyncedTogether) {
    std::vector<job_rows::Row> rows;
    for (int i = 0; i < 200; ++i) rows.push_back({"M" + std::to_string(i), "Munka " + std::to_string(i), "", 1, 5, 6});
    rows.push_back({"X", "régi munkasor", "511", 7});
    job_rows::append(*jobs_, rows);
    write({{"M7", 1, "911", false, 100}});
    tables::setSyncWrites(true);
    sync_count::syncs = 0;
    jc::resetJobTable(*jobs_);
    EXPECT_LE(sync_count::syncs, 2);
    int live = 0;
    for (uint32_t r = 0; r < jobs_->recordCount(); ++r) {
        if (jobs_->isDeleted(r)) continue;
        ++live;
        EXPECT_EQ(jobs_->get(r, "osszeg").asInt(), 0) << r;
        EXPECT_EQ(jobs_->get(r, "osszesen").asInt(), 0) << r;
    }
    EXPECT_EQ(live, 200);  // the working row went
    sheet("M7");
    sync_count::syncs = 0;
    jc::writeBack(*jobs_, sheet_);
    EXPECT_LE(sync_count::syncs, 2);
    tables::setSyncWrites(false);
}

}  // namespace
