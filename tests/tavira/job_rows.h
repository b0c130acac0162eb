// Rows of a jobs table (munkak.dbf) and the journal lines charged to jobs,
// as the tests write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal_lines.h"
#include "tables/dbf.h"

namespace job_rows {

struct Row {
    std::string code;     // m_szam
    std::string name;     // megnevezes
    std::string account;  // szamlaszam
    std::optional<int> type;  // tipus_kod; blank when none
    int64_t osszeg = 0;
    int64_t osszesen = 0;
    bool deleted = false;
};

inline void append(tables::Table& jobs, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        tables::Record r = jobs.blankRecord();
        r.set("m_szam", row.code);
        r.set("megnevezes", row.name);
        r.set("szamlaszam", row.account);
        if (row.type) r.set("tipus_kod", *row.type);
        r.set("osszeg", static_cast<long long>(row.osszeg));
        r.set("osszesen", static_cast<long long>(row.osszesen));
        const uint32_t recno = jobs.append(r);
        if (row.deleted) jobs.remove(recno);
    }
}

// A journal line of posting 1 against the cash account 384, charged to a job.
struct JournalLine {
    const char* job;  // munkaszam
    int type;         // munkatip, 0 leaves it blank
    const char* account;
    bool debit;
    int64_t amount;
    int64_t vat = 0;
};

inline void append(tables::Table& journal, const std::vector<JournalLine>& lines) {
    const journal_lines::Writer w(journal);
    for (const JournalLine& l : lines)
        journal.append(w.record({.posting = 1,
                                 .account = l.account,
                                 .contra = "384",
                                 .amount = l.amount,
                                 .vat = l.vat,
                                 .settled = std::nullopt,
                                 .covered = std::nullopt,
                                 .debit = l.debit,
                                 .job = l.job,
                                 .jobType = l.type ? std::optional<long long>(l.type) : std::nullopt}));
}

}  // namespace job_rows
