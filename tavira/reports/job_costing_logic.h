// Job costing without a window: the cost summary of every job and account
// over the whole journal, and the costing sheet of one job with the
// allocation keys' parts.
//
// The costing sheet works on the rows of the job table (munkak.dbf) as read
// into memory, with the working rows it needs added there; nothing of them
// reaches the file but what the keys keep (their sums and the names they
// lacked), so an interrupted run leaves no working rows behind.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tables {
class Table;
}

namespace reports::job_costing {

using Rows = std::vector<std::vector<QString>>;

// Amounts with two decimals, "." as the separator.
QString twoDecimals(double amount);

// ---- the cost summary ----------------------------------------------------------------

struct SummaryRow {
    QString job;      // munkaszam (empty for the lines posted to a key)
    QString account;  // szamlaszam
    int64_t debit = 0;   // the debit-side sum
    int64_t credit = 0;  // the credit-side sum
    bool operator==(const SummaryRow&) const = default;
};

// One row per (job, account) in the order of the journal's munkaszam tag
// (job code, then account).  A line counts when it has a job code or its
// munkatip is 3 or 4; its osszeg goes to the debit side when it debits an
// account beginning with "5" or credits any other, else to the credit side.
// One pass over the journal.
std::vector<SummaryRow> costSummary(const tables::Table& journal);

// report_rows of the summary, six cells: [1] job, [2] account, [3] debit,
// [4] credit, [5] their difference, with two decimals; row 0 and an end row empty.
Rows summaryRows(const std::vector<SummaryRow>& rows);

// What the summary prints: the rows and, after each job's rows, its totals.
struct SummaryLine {
    bool total = false;
    std::vector<QString> cells;  // a row's cells, or a total's [3], [4], [5]
};
std::vector<SummaryLine> summaryLines(const Rows& rows);

// ---- the costing sheet ----------------------------------------------------------------

// A row of the job table.
struct JobRow {
    std::optional<uint32_t> recno;  // none: a working row of this run
    std::string code;               // m_szam, without trailing blanks
    QString name;                   // megnevezes
    std::string account;            // szamlaszam, without trailing blanks
    int type = 0;                   // tipus_kod
    double osszeg = 0;
    double osszesen = 0;
    bool named = false;  // its empty name was filled from the chart
};

// The job table's live rows in physical order, their sums taken as read.
std::vector<JobRow> readJobRows(const tables::Table& jobs);

struct Totals {
    double revenueKeys = 0;   // osszesen of the type 3 rows on "9..."
    double otherRevenue = 0;  // osszeg + osszesen of the other rows on "9..."
    double costKeys = 0;      // osszesen of the type 4 rows on "5..."
    double otherCost = 0;     // osszeg + osszesen of the other rows on "5..."
};

struct Sheet {
    std::vector<JobRow> rows;  // the job table's rows and the working rows, in m_szam order
    Totals totals;
    Rows reportRows;  // three cells: [1] text, [2] amount with two decimals or "-----"
};

// The costing sheet of job (its code as chosen): every line on an account
// beginning with "5" or "9" adds osszeg + afa to the job's row of its account
// (a line of the job) or to the row of its account and job type (the key a
// line was posted to); a line that finds no row gets a working row.  Then the
// four totals, the keys' parts (a key's sum times the key total over the
// other total of its class, when both are non-zero), the names of the rows
// without one from the chart (chartNames: account -> szamlanev, or the
// account itself), and the sheet's four sections.  rows: readJobRows after
// the reset.  A key's part is kept, listed and summed as the job table
// stores it: at decimals places (those of its osszeg field, storedDecimals),
// halves to the even number.  One pass over the journal.
Sheet costingSheet(const tables::Table& journal, std::vector<JobRow> rows, const QString& job,
                   const std::map<QString, QString>& chartNames, int decimals);

// The decimals of the job table's osszeg field.
int storedDecimals(const tables::Table& jobs);

// The reset of a run: every row's osszeg and osszesen go to 0, and the rows
// whose tipus_kod is not 1, 3 or 4 are deleted; the rows are made durable
// together at the end (tables::SyncGroup), as writeBack's are.
void resetJobTable(tables::Table& jobs);
// The rows of readJobRows as resetJobTable leaves the table.
std::vector<JobRow> afterReset(std::vector<JobRow> rows);

// Writes what the sheet leaves in the table's own rows: their sums (at the
// fields' precision) and the names filled from the chart.  Working rows are
// never written; rows of the table that are working rows (of type 1 with an
// account, or above type 4: left by an interrupted run) are deleted.
void writeBack(tables::Table& jobs, const Sheet& sheet);

}  // namespace reports::job_costing
