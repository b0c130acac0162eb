// A small company for the settlement and deletion screens: the account
// settings (customers 311, suppliers 454), the current month, two partners
// (1 "Alfa Kft.", 2 "Béta Bt.") and the journal lines a test gives; and an
// independent reading of the journal's settlements.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "journal_lines.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace settlement_fixture {

namespace layout = tables::layout;

// posting and line together name a journal line, and readBack prints them as "posting/line". month
// sets both the month field and the date, which is day 10 of that month in 2025.
struct Line {
    int64_t posting, line;
    const char* account;
    const char* contra;
    bool debit;
    int64_t amount;
    const char* text = "";  // megnevezes
    int64_t partner = 0;    // 0: none
    int64_t vat = 0;
    int64_t settled = 0;
    std::vector<layout::SettlementLink> links = {};
    int64_t month = 3;
};

// Every table of a company is found through this, so all of them sit in the one folder.
inline std::filesystem::path file(const QString& folder, std::string_view name) {
    return std::filesystem::path(folder.toStdString()) / std::string(name);
}

// The document number is "B-" followed by the posting number: posting 12 gives "B-12", so all
// lines of one posting share a document.
inline journal_lines::Line journalLine(const Line& l) {
    journal_lines::Line out{.posting = l.posting,
                            .line = l.line,
                            .account = l.account,
                            .contra = l.contra,
                            .amount = l.amount,
                            .vat = l.vat,
                            .debit = l.debit,
                            .partner = l.partner,
                            .date = tables::Date{2025, static_cast<int>(l.month), 10},
                            .month = l.month,
                            .text = l.text,
                            .document = "B-" + std::to_string(l.posting)};
    // links and settled are handed to journal_lines::settle only after every other field has been
    // set.
    journal_lines::settle(out, l.links, l.settled);
    return out;
}

// Appends lines to the company's journal; returns their record numbers.
inline std::vector<uint32_t> addLines(const QString& folder, const std::vector<Line>& lines) {
    // The lines are converted first and then appended in a single call; the returned record
    // numbers follow the order of lines.
    std::vector<journal_lines::Line> out;
    for (const Line& l : lines) out.push_back(journalLine(l));
    return journal_lines::append(file(folder, layout::kJournal), out, tables::OpenMode::Shared);
}

// The company's tables in folder, the journal with lines.
inline void newCompany(const QString& folder, int64_t currentMonth, const std::vector<Line>& lines) {
    // The six tables are created empty, and only settings, partners and the journal are filled
    // below.
    const std::pair<std::string_view, const std::vector<tables::FieldDef>&> files[] = {
        {layout::kSettings, layout::settingsFields()}, {layout::kJournal, layout::journalFields()},
        {layout::kChart, layout::chartFields()},       {layout::kPartners, layout::partnerFields()},
        {layout::kJobs, layout::jobFields()},          {layout::kReportLines, layout::reportLineFields()},
    };
    for (const auto& [name, fields] : files) tables::Table::create(file(folder, name), fields);
    {
        // The settings table is opened in its own block, so its handle ends before the partners
        // table is opened.
        auto t = tables::Table::open(file(folder, layout::kSettings), tables::OpenMode::Exclusive);
        // Each key goes in szoveg and its account number in megnevezes, for example "vevőszámla"
        // gets 311 and "szállítósz" gets 454.
        for (auto [key, account] : {std::pair{"ált_be", "467"}, {"ált_vissza", "466"}, {"vevőszámla", "311"},
                                    {"szállítósz", "454"}}) {
            tables::Record r = t->blankRecord();
            r.set("szoveg", key);
            r.set("megnevezes", account);
            t->append(r);
        }
        // The current month row is laid out differently: its name goes in megnevezes and the month
        // goes in ertek1 as a number.
        tables::Record r = t->blankRecord();
        r.set("megnevezes", std::string(layout::settings::kCurrentMonth));
        r.set("ertek1", static_cast<long long>(currentMonth));
        t->append(r);
    }
    {
        auto t = tables::Table::open(file(folder, layout::kPartners), tables::OpenMode::Exclusive);
        // The codes 1 and 2 are the values that Line::partner refers to.
        for (auto [code, name] : {std::pair{1LL, "Alfa Kft."}, {2LL, "Béta Bt."}}) {
            tables::Record r = t->blankRecord();
            r.set("partnerkod", code);
            r.set("nev", name);
            t->append(r);
        }
    }
    // The journal lines come last, once every table exists; their record numbers are not kept.
    addLines(folder, lines);
}

// The live journal lines as an independent reader sees them:
// "posting/line settled flag links" with the links as "p;l;amount;" joined by "|".
inline QStringList readBack(const QString& folder) {
    // The reader decodes cp852 strictly, so a byte it cannot decode makes it fail. A blank
    // RENDEZVE prints as 0, and the REND_TETEL links are split on CRLF, with empty pieces dropped.
    QProcess reader;
    reader.start("/usr/bin/python3",
                 {"-c",
                  "import sys, dbfread\n"
                  "t = dbfread.DBF(sys.argv[1], encoding='cp852', char_decode_errors='strict')\n"
                  "for r in t:\n"
                  "    links = '|'.join(l for l in (r['REND_TETEL'] or '').split('\\r\\n') if l)\n"
                  "    print('%d/%d %d %s %s' % (r['IKTATOSZAM'], r['AL_IKTATO'], r['RENDEZVE'] or 0,\n"
                  "          'T' if r['KIEGYENLIT'] else 'F', links))\n",
                  QString::fromStdString(file(folder, layout::kJournal).string())});
    // A reader that does not finish within 30 s, or exits with a nonzero code, gives a single line
    // carrying its error output, so the test's comparison shows the reason.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {"reader failed: " + QString::fromUtf8(reader.readAllStandardError())};
    // Empty pieces, such as the one after the last newline, are dropped, so an empty journal gives
    // an empty list.
    return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace settlement_fixture
