#include "books/year_change.h"

#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "books/journal.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "tables/schema.h"

namespace books {

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace {

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

tables::Date toDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// The header patch, whose failures do not stop the year change.
void patchQuietly(const fs::path& table) {
    try {
        tables::patchHeader(table, layout::kHungarian852);
    } catch (const std::exception&) {
    }
}

void removeIfPresent(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// A file of folder by the program's name, resolved without regard to case.
fs::path inFolder(const fs::path& folder, std::string_view name) {
    return tables::resolveForWriting(folder / std::string(name));
}

// The journal's work copy: a fresh copy of the journal and its memo file
// under name, with the header patch and no index file.
fs::path workCopy(const fs::path& folder, std::string_view name) {
    const fs::path journal = inFolder(folder, layout::kJournal);
    const fs::path copy = inFolder(folder, name);
    tables::copyTable(journal, copy);
    patchQuietly(copy);
    if (auto mdx = tables::siblingFile(copy, "mdx")) removeIfPresent(*mdx);
    return copy;
}

// The lines of every account of a journal, in physical order (the order of
// the account tag, whose ties keep the physical order), closing lines left out.
class AccountLines {
public:
    explicit AccountLines(const tables::Table& journal) {
        tables::RecordWalk walk(journal);
        const auto account = walk.field("szamlaszam");
        const bool hasKind = journal.hasField("tipus");
        const auto kind = hasKind ? walk.field("tipus") : tables::RecordWalk::Field{};
        const int accountIndex = journal.fieldIndex("szamlaszam");
        std::string key;
        walk.forEachLive([&](uint32_t r) {
            if (hasKind && trimRight(walk.raw(r, kind)) == layout::kind::kClosing) return;
            std::string_view raw = trimRight(walk.raw(r, account));
            bool ascii = true;
            for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            if (ascii)
                key.assign(raw);
            else
                key = journal.getText(r, accountIndex);
            lines_[key].push_back(r);
        });
    }
    const std::vector<uint32_t>* of(const std::string& account) const {
        auto it = lines_.find(account);
        return it == lines_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, std::vector<uint32_t>> lines_;
};

std::vector<std::string> chartAccounts(const tables::Table& chart) {
    std::vector<std::string> accounts;
    const int field = chart.requireField("szamlaszam");
    for (uint32_t r = 0; r < chart.recordCount(); ++r)
        if (!chart.isDeleted(r)) accounts.push_back(chart.getText(r, field));
    return accounts;
}

// Sets a field that the target journal may lack (older journals).
void setIfPresent(tables::Record& record, const tables::Table& table, std::string_view field,
                  const tables::Value& value) {
    if (table.hasField(field)) record.set(field, value);
}

// The fields that every closing or opening line carries.
tables::Record line(const tables::Table& target, int64_t posting, int64_t number, std::string_view kind,
                    const std::string& account, const std::string& contra, std::optional<bool> debit,
                    int64_t amount, const tables::Date& date, std::string_view document,
                    std::string_view text, int64_t month) {
    tables::Record r = target.blankRecord();
    r.set("iktatoszam", static_cast<long long>(posting));
    r.set("al_iktato", static_cast<long long>(number));
    setIfPresent(r, target, "tipus", kind);
    r.set("szamlaszam", account);
    r.set("ellszamla", contra);
    if (debit) r.set("tartozik", *debit);
    r.set("osszeg", static_cast<long long>(amount));
    for (const char* field : {"sz_datum", "biz_datum", "telj_datum", "fiz_hatar"}) r.set(field, date);
    setIfPresent(r, target, "biz_szam", document);
    r.set("megnevezes", text);
    r.set("honap", static_cast<long long>(month));
    r.set("afaszaz", "--");
    return r;
}

std::string errorText(const std::exception& e) {
    const char* kind = dynamic_cast<const tables::TableError*>(&e) ? "TableError" : "Error";
    return std::string(kind) + " error raised, with message : " + tables::userText(e.what());
}

}  // namespace

ClosingResult closeYear(const fs::path& folder, const ClosingInput& input, const AccountProgress& progress) {
    const fs::path journalPath = inFolder(folder, layout::kJournal);
    const fs::path chartPath = inFolder(folder, layout::kChart);
    patchQuietly(journalPath);
    patchQuietly(chartPath);

    // The old year's journal as it was, whether or not the closing follows.
    const fs::path backup = inFolder(folder, layout::oldYearJournal(input.oldYear.toStdString()));
    tables::copyTable(journalPath, backup);
    patchQuietly(backup);
    if (auto mdx = tables::siblingFile(backup, "mdx")) removeIfPresent(*mdx);

    auto chart = tables::Table::open(chartPath, tables::OpenMode::ReadOnly);
    auto journal = tables::Table::open(journalPath, tables::OpenMode::Exclusive);

    int64_t posting = 1;
    if (auto last = lastLine(*journal)) {
        if (journal->hasField("tipus") &&
            journal->getText(*last, journal->requireField("tipus")) == layout::kind::kClosing)
            return ClosingResult::AlreadyClosed;
        posting = journal->getInt(*last, journal->requireField("iktatoszam")) + 1;
    }

    const AccountLines lines(*journal);
    tables::RecordWalk walk(*journal);
    const auto amountField = walk.field("osszeg");
    const auto debitField = walk.field("tartozik");

    const std::string closing = input.closingAccount.trimmed().toStdString();
    const std::string result = input.resultAccount.trimmed().toStdString();
    const tables::Date date = toDate(input.date);
    const std::vector<std::string> accounts = chartAccounts(*chart);
    std::vector<tables::Record> records;
    records.reserve(accounts.size() * 2);
    int64_t number = 0;
    int done = 0;
    for (const std::string& account : accounts) {
        // The balance: debits added, credits subtracted.
        int64_t m = 0;
        if (const auto* rs = lines.of(account))
            for (uint32_t r : *rs)
                m += walk.logical(r, debitField) ? walk.integer(r, amountField) : -walk.integer(r, amountField);
        const std::string& contra = !account.empty() && account[0] < '5' ? closing : result;
        std::optional<bool> accountDebit;
        if (m != 0) accountDebit = m < 0;
        std::optional<bool> contraDebit;
        if (accountDebit) contraDebit = !*accountDebit;
        const int64_t amount = m < 0 ? -m : m;
        records.push_back(line(*journal, posting, ++number, layout::kind::kClosing, contra, "", contraDebit, amount,
                               date, "zárás", "Év végi zárás", 12));
        records.push_back(line(*journal, posting, ++number, layout::kind::kClosing, account, contra, accountDebit,
                               amount, date, "zárás", "Év végi zárás", 12));
        if (progress) progress(++done, static_cast<int>(accounts.size()));
    }
    if (!records.empty()) journal->appendBatch(records);
    return ClosingResult::Closed;
}

std::vector<tables::Record> openingEntries(const tables::Table& journal, const tables::Table& chart,
                                           const tables::Table& target, const OpeningPosting& posting,
                                           const AccountProgress& progress) {
    const AccountLines lines(journal);
    tables::RecordWalk walk(journal);
    const auto amount = walk.field("osszeg");
    const auto debit = walk.field("tartozik");
    const auto partner = walk.field("partnerkod");
    const auto settled = walk.field("rendezve");
    const bool hasDocument = journal.hasField("biz_szam");
    const int document = journal.fieldIndex("biz_szam");
    const std::string opening = posting.openingAccount.trimmed().toStdString();
    const tables::Date date = toDate(posting.date);
    const std::vector<std::string> accounts = chartAccounts(chart);

    std::vector<tables::Record> records;
    int64_t n = 1;
    int done = 0;
    auto pair = [&](const std::string& account, bool accountDebit, int64_t sum, std::string_view document) {
        records.push_back(line(target, posting.posting, n + 1, layout::kind::kOpening, opening, "", !accountDebit,
                               sum, date, document, "Nyitás", posting.month));
        records.push_back(line(target, posting.posting, n + 2, layout::kind::kOpening, account, opening,
                               accountDebit, sum, date, document, "Nyitás", posting.month));
    };
    for (const std::string& account : accounts) {
        if (progress) progress(++done, static_cast<int>(accounts.size()));
        if (account.empty() || account[0] >= '5') continue;
        const auto* rs = lines.of(account);
        if (!rs) continue;
        int64_t u = 0;
        for (uint32_t r : *rs) {
            const bool isDebit = walk.logical(r, debit);
            const int64_t sum = walk.integer(r, amount);
            if (walk.integer(r, partner) > 0 && sum != walk.integer(r, settled)) {
                pair(account, isDebit, sum, hasDocument ? journal.getText(r, document) : std::string());
                // The partner's data go with the account's line of the pair.
                tables::Record& item = records.back();
                for (const char* field : {"partnerkod", "kiegyenlit", "bizonylat", "ugyfel"})
                    if (journal.hasField(field) && target.hasField(field)) {
                        tables::Value v = journal.get(r, field);
                        if (!v.isNull()) item.set(field, v);
                    }
                n += 2;
                continue;
            }
            u += isDebit ? -sum : sum;
        }
        if (u != 0) {
            pair(account, u < 0, u < 0 ? -u : u, "nyitás");
            n += 3;
        }
    }
    return records;
}

QStringList openYear(const fs::path& folder, const OpeningInput& input, const AccountProgress& progress) {
    QStringList errors;
    const fs::path journalPath = inFolder(folder, layout::kJournal);
    const fs::path chartPath = inFolder(folder, layout::kChart);
    patchQuietly(journalPath);
    patchQuietly(chartPath);

    const fs::path copyPath = workCopy(folder, layout::kJournalBackup);
    auto copy = tables::Table::open(copyPath, tables::OpenMode::ReadOnly);
    auto chart = tables::Table::open(chartPath, tables::OpenMode::ReadOnly);

    const fs::path nav = inFolder(folder, layout::kNavFolder);
    for (std::string_view name : {layout::kIncomingHeaders, layout::kIncomingLines, layout::kOutgoingHeaders,
                                  layout::kOutgoingLines}) {
        try {
            auto path = tables::resolvePath(nav / std::string(name));
            if (!path) throw tables::TableError("Nem található: " + (nav / std::string(name)).string());
            tables::Table::open(*path, tables::OpenMode::Exclusive)->empty();
        } catch (const std::exception& e) {
            errors << QString::fromStdString(errorText(e));
        }
    }

    std::unique_ptr<tables::Table> journal;
    try {
        journal = tables::Table::open(journalPath, tables::OpenMode::Exclusive);
        journal->empty();
    } catch (const std::exception& e) {
        errors << QString::fromStdString(errorText(e));
        journal.reset();
    }

    if (input.writeEntries) {
        if (!journal) journal = tables::Table::open(journalPath, tables::OpenMode::Exclusive);
        OpeningPosting posting = input.posting;
        posting.date = posting.date.addDays(1);
        std::vector<tables::Record> records = openingEntries(*copy, *chart, *journal, posting, progress);
        if (!records.empty()) journal->appendBatch(records);
    }
    return errors;
}

TransferResult transferOpening(const fs::path& folder, const tables::Table& chart, const fs::path& targetFolder,
                               const QString& openingAccount,
                               const QDate& date, const AccountProgress& progress) {
    TransferResult result;
    const auto targetPath = tables::resolvePath(targetFolder / std::string(layout::kJournal));
    if (!targetPath || !fs::is_regular_file(*targetPath)) return result;
    result.targetFound = true;

    const fs::path copyPath = workCopy(folder, layout::kJournalBackup);
    auto copy = tables::Table::open(copyPath, tables::OpenMode::ReadOnly);
    auto target = tables::Table::open(*targetPath, tables::OpenMode::Shared);

    // The number and the month are those of the target's last line, read
    // under its write lock so that a posting made meanwhile is not mixed in.
    tables::Table::WriteLock lock(*target);
    target->refresh();
    int64_t posting = 0;
    int64_t month = 0;
    if (auto last = lastLine(*target)) {
        posting = target->getInt(*last, target->requireField("iktatoszam"));
        month = target->getInt(*last, target->requireField("honap"));
    }
    result.posting = posting + 1 == 0 ? 1 : posting + 1;
    result.month = month;
    std::vector<tables::Record> records =
        openingEntries(*copy, chart, *target, {openingAccount, result.posting, result.month, date}, progress);
    if (!records.empty()) target->appendBatch(records);
    result.lines = records.size();
    return result;
}

}  // namespace books
