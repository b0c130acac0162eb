// Journal lines and chart accounts for the tests of the ledger card and the
// journal list: a line with the fields those lists print (date, document
// number, description, partner), written into a chart and a journal.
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
