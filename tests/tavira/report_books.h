// Journal lines and chart accounts for the tests of the ledger card and the
// journal list: a line with the fields those lists print (date, document
// number, description, partner), written into a chart and a journal; and the
// trial balance's lines, an account's movement in a month.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal_lines.h"
#include "tables/dbf.h"

namespace report_books {

struct Line {
    int64_t posting;  // iktatoszam; 0 leaves it blank
    const char* account;
    const char* contra;  // "" on a head line
    bool debit;
    int64_t amount;
    int month;
    int64_t vat = 0;
    const char* document = "";
    const char* text = "";
    int64_t partnerCode = 0;  // 0 leaves it blank
    const char* partner = "";
    int day = 10;  // sz_datum: 2026-month-day
};

struct Account {
    const char* number;
    const char* name;
    const char* longName = "";
};

// The records of the lines; line numbers count from 1 at every head line.
inline std::vector<tables::Record> records(const tables::Table& journal, const std::vector<Line>& lines) {
    std::vector<tables::Record> out;
    const journal_lines::Writer w(journal);
    int lineNo = 0;
    for (const Line& l : lines) {
        lineNo = std::string(l.contra).empty() ? 1 : lineNo + 1;
        out.push_back(w.record({.posting = l.posting,
                                .line = lineNo,
                                .account = l.account,
                                .contra = l.contra,
                                .amount = l.amount,
                                .vat = l.vat,
                                .settled = std::nullopt,
                                .covered = std::nullopt,
                                .debit = l.debit,
                                .partner = l.partnerCode,
                                .date = tables::Date{2026, l.month, l.day},
                                .month = l.month,
                                .text = l.text,
                                .document = l.document,
                                .customer = l.partner}));
    }
    return out;
}

inline void write(tables::Table& journal, const std::vector<Line>& lines) {
    const std::vector<tables::Record> r = records(journal, lines);
    if (!r.empty()) journal.appendBatch(r);
}

// A line of the trial balance's tests: the postings are numbered from 1, a
// new one at every head line.
struct Movement {
    std::string account;
    std::string contra;  // empty on a head line
    bool debit;
    int64_t amount;
    int month;
    bool deleted = false;
};

// Appends the lines in one batch; those marked deleted are then removed.
inline void write(tables::Table& journal, const std::vector<Movement>& lines) {
    std::vector<tables::Record> records;
    const journal_lines::Writer w(journal);
    int64_t posting = 0;
    for (const Movement& l : lines) {
        if (l.contra.empty()) ++posting;
        records.push_back(w.record({.posting = posting,
                                    .account = l.account,
                                    .contra = l.contra,
                                    .amount = l.amount,
                                    .vat = std::nullopt,
                                    .settled = std::nullopt,
                                    .covered = std::nullopt,
                                    .debit = l.debit,
                                    .month = l.month}));
    }
    if (records.empty()) return;
    const uint32_t first = journal.appendBatch(records);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].deleted) journal.remove(first + static_cast<uint32_t>(i));
}

inline void write(tables::Table& chart, const std::vector<Account>& accounts) {
    for (const Account& a : accounts) {
        tables::Record r = chart.blankRecord();
        r.set("szamlaszam", a.number);
        r.set("szamlanev", a.name);
        r.set("hosszunev", a.longName);
        r.set("konyvelhet", true);
        chart.append(r);
    }
}

}  // namespace report_books
