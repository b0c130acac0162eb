#include "books/year_change.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "books/journal.h"
#include "books/leftovers.h"
#include "books/sums.h"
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

// An open partner item that the opening carries: a line whose partner's
// remainder stands on a customers' or suppliers' account (the line's own or
// its contra account), at that remainder, on the side it keeps the partner's
// balance on.
struct CarriedItem {
    uint32_t recno = 0;
    int64_t amount = 0;  // the remainder, debit positive
};

// What the closing and the opening need of each account of a journal, from
// one walk in physical order, closing lines left out: the balance (debits
// minus credits of all its lines) and, for the opening, the partner items
// carried on it with their sum, which its balance line then leaves out.  The
// items keep the physical order of their lines.
struct AccountSums {
    int64_t balance = 0;
    int64_t carried = 0;  // the items' sum, debit positive
    std::vector<CarriedItem> openItems;
};

// A hash for maps keyed by stored bytes that are looked up by string_view.
struct StoredBytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// An account whose sum cannot be held: the error names the line that took
// it over (or only the account, when two ways of storing it do, or its
// balance beyond its carried items does).  account: as stored, or decoded
// already when decoded.
[[noreturn]] void tooLarge(const tables::Table& journal, std::optional<uint32_t> line, std::string_view account,
                           bool decoded = false) {
    if (decoded) sumTooLargeFor(account, &journal, line);
    sumTooLarge(journal, line, account);
}

// The closing sums balances only; the opening also finds the partner items,
// by the customers' and suppliers' account prefixes.
struct Sums {
    std::unordered_map<std::string, AccountSums> accounts;
    size_t items = 0;
};

Sums sumAccounts(const tables::Table& journal, const AccountPrefixes* partnerItems) {
    // The records are read from the file a piece at a time, not through the
    // mapping (tables::RecordWalk::readInPieces).
    const tables::RecordWalk whole(journal, tables::RecordWalk::Pages::None);
    const auto account = whole.field("szamlaszam");
    const auto amount = whole.field("osszeg");
    const auto debit = whole.field("tartozik");
    const bool apart = partnerItems != nullptr;
    auto optional = [&](std::string_view name) {
        return apart && journal.hasField(name) ? std::optional(whole.field(name)) : std::nullopt;
    };
    const auto partner = apart ? whole.field("partnerkod") : tables::RecordWalk::Field{};
    const auto settled = apart ? whole.field("rendezve") : tables::RecordWalk::Field{};
    const auto contra = optional("ellszamla");
    const auto vat = optional("afa");
    const auto vatKind = optional("afatipus");
    const std::optional<ControlAccounts> controls =
        apart ? std::optional<ControlAccounts>(std::in_place, journal, *partnerItems) : std::nullopt;
    const bool hasKind = journal.hasField("tipus");
    const auto kind = hasKind ? whole.field("tipus") : tables::RecordWalk::Field{};

    // The walk sums by the account's stored bytes; each is decoded once after it.
    std::unordered_map<std::string, size_t, StoredBytesHash, std::equal_to<>> slotOf;
    std::vector<AccountSums> byBytes;
    auto slot = [&](std::string_view bytes) {
        auto it = slotOf.find(bytes);
        if (it == slotOf.end()) {
            it = slotOf.emplace(std::string(bytes), byBytes.size()).first;
            byBytes.emplace_back();
        }
        return it->second;
    };
    // Consecutive lines often share their account.  The last one is kept as
    // a copy: a view would point into a piece read over since.
    std::optional<std::string> lastBytes;
    size_t last = 0;
    size_t items = 0;
    auto sumLine = [&](const tables::RecordWalk& walk, uint32_t r) {
        if (hasKind && trimRight(walk.raw(r, kind)) == layout::kind::kClosing) return;
        const std::string_view bytes = walk.raw(r, account);
        if (!lastBytes || bytes != *lastBytes) {
            last = slot(bytes);
            lastBytes = bytes;
        }
        const int64_t sum = walk.integer(r, amount);
        const bool debitLine = walk.logical(r, debit);
        if (!addToBalance(byBytes[last].balance, sum, debitLine)) tooLarge(journal, r, bytes);
        if (!apart || walk.integer(r, partner) <= 0) return;

        // A partner's line on a customers' or suppliers' account that its
        // settled sum has not covered: its remainder is carried on that account.
        const std::string_view other = contra ? walk.raw(r, *contra) : std::string_view();
        const auto side = controls->partnerSide(trimRight(bytes), trimRight(other), debitLine);
        if (!side) return;
        const int64_t tax = vat ? walk.integer(r, *vat) : 0;
        int64_t gross = sum;
        if (!addAmount(gross, tax)) tooLarge(journal, r, bytes);
        const int64_t paid = walk.integer(r, settled);
        if (gross == paid) return;
        // What the partner owes or is owed by it: a reverse-charge line's
        // VAT is not the partner's.
        const bool reverseCharge = vatKind && trimRight(walk.raw(r, *vatKind)) == "F";
        int64_t remainder = reverseCharge ? sum : gross;
        if (!subtractAmount(remainder, paid)) tooLarge(journal, r, bytes);
        if (remainder == 0) return;
        const std::string_view on = side->ownAccount ? bytes : other;
        AccountSums& to = byBytes[side->ownAccount ? last : slot(on)];
        const int64_t carried = side->debited ? remainder : -remainder;
        if (!addToBalance(to.carried, carried, true)) tooLarge(journal, r, on);
        to.openItems.push_back({r, carried});
        ++items;
    };
    whole.readInPieces(0, whole.count(), [&](const tables::RecordWalk& piece, uint32_t first, uint32_t end) {
        for (uint32_t r = first; r < end; ++r)
            if (!piece.deleted(r)) sumLine(piece, r);
    });

    Sums sums;
    sums.items = items;
    for (auto& [bytes, index] : slotOf) {
        AccountSums& from = byBytes[index];
        AccountSums& to = sums.accounts[journal.codec().decode(trimRight(bytes))];
        if (!addToBalance(to.balance, from.balance, true) || !addToBalance(to.carried, from.carried, true))
            tooLarge(journal, std::nullopt, bytes);
        if (to.openItems.empty()) {
            to.openItems = std::move(from.openItems);
        } else {
            // Two ways of storing one account (trailing blanks or NULs): the items in physical order again.
            to.openItems.insert(to.openItems.end(), from.openItems.begin(), from.openItems.end());
            std::sort(to.openItems.begin(), to.openItems.end(),
                      [](const CarriedItem& a, const CarriedItem& b) { return a.recno < b.recno; });
        }
    }
    return sums;
}

const AccountSums* sumsOf(const std::unordered_map<std::string, AccountSums>& sums, const std::string& account) {
    auto it = sums.find(account);
    return it == sums.end() ? nullptr : &it->second;
}

// An account whose first character sorts before "5" (classes 0 to 4); a
// letter, accented or not, sorts after the digits.
bool balanceSheetAccount(const std::string& account) {
    return !account.empty() && static_cast<unsigned char>(account[0]) < '5';
}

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

// The lines of one closing or opening posting of target: the fields that
// all of them share are set once, the rest by each line.
class PostingLines {
public:
    PostingLines(const tables::Table& target, int64_t posting, std::string_view kind, const tables::Date& date,
                 std::string_view text, int64_t month)
        : shared_(target.blankRecord()),
          number_(target.requireField("al_iktato")),
          account_(target.requireField("szamlaszam")),
          contra_(target.requireField("ellszamla")),
          debit_(target.requireField("tartozik")),
          amount_(target.requireField("osszeg")),
          document_(target.fieldIndex("biz_szam")) {
        shared_.set("iktatoszam", static_cast<long long>(posting));
        setIfPresent(shared_, target, "tipus", kind);
        for (const char* field : {"sz_datum", "biz_datum", "telj_datum", "fiz_hatar"}) shared_.set(field, date);
        shared_.set("megnevezes", text);
        shared_.set("honap", static_cast<long long>(month));
        shared_.set("afaszaz", "--");
    }

    tables::Record line(int64_t number, const std::string& account, const std::string& contra,
                        std::optional<bool> debit, int64_t amount, std::string_view document) const {
        tables::Record r = shared_;
        r.set(number_, static_cast<long long>(number));
        r.set(account_, account);
        r.set(contra_, contra);
        if (debit) r.set(debit_, *debit);
        r.set(amount_, static_cast<long long>(amount));
        if (document_ >= 0) r.set(document_, document);
        return r;
    }

private:
    tables::Record shared_;
    int number_, account_, contra_, debit_, amount_, document_;
};

// The customers' and suppliers' account prefixes of the company in folder
// (its settings table); "--" for each, which no account begins with, when
// the table or its row is missing.
AccountPrefixes partnerAccounts(const fs::path& folder) {
    const auto path = tables::resolvePath(folder / std::string(layout::kSettings));
    if (!path) return {};
    return accountPrefixes(*tables::Table::open(*path, tables::OpenMode::ReadOnly));
}

std::string errorText(const std::exception& e) {
    const char* kind = dynamic_cast<const tables::TableError*>(&e) ? "TableError" : "Error";
    return std::string(kind) + " error raised, with message : " + tables::userText(e.what());
}

}  // namespace

bool pendingNote(std::string_view name) {
    return name.size() > 8 && tables::lowerAscii(name).ends_with(".pending");
}

bool leftOutOfNewYear(const fs::path& relative, bool folder) {
    const std::string name = relative.filename().string();
    if (folder) return leftovers::isLeftover(name, true);
    // The journal's work copies ("_*.db*"), which the clean-up of the new
    // year would delete.
    const std::string lower = tables::lowerAscii(name);
    const bool workCopy = lower.starts_with("_") && lower.find(".db") != std::string::npos;
    return pendingNote(name) || workCopy || leftovers::isLeftover(name, false);
}

bool journalOfCompany(const fs::path& root, const fs::path& relative) {
    for (const fs::path& part : relative)
        if (part.string().starts_with('.')) return false;
    const std::string name = tables::lowerAscii(relative.filename().string());
    const std::string journal(layout::kJournal);
    const std::string stem = journal.substr(0, journal.rfind('.'));
    if (name == journal) return true;
    if (name != stem + ".dbt" && name != stem + ".mdx") return false;
    // A memo or index file goes as it is where no journal stands beside it.
    std::error_code ec;
    const auto table = tables::resolvePath(root / relative.parent_path() / journal);
    return table && fs::is_regular_file(*table, ec);
}

ClosingResult closeYear(const fs::path& folder, const ClosingInput& input, const AccountProgress& progress) {
    const fs::path journalPath = inFolder(folder, layout::kJournal);
    const fs::path chartPath = inFolder(folder, layout::kChart);
    patchQuietly(journalPath);
    patchQuietly(chartPath);

    auto chart = tables::Table::open(chartPath, tables::OpenMode::ReadOnly);
    auto journal = tables::Table::open(journalPath, tables::OpenMode::Exclusive);
    bool closed = false;
    int64_t posting = 1;
    if (auto last = lastLine(*journal)) {
        closed = journal->hasField("tipus") &&
                 journal->getText(*last, journal->requireField("tipus")) == layout::kind::kClosing;
        posting = journal->getInt(*last, journal->requireField("iktatoszam")) + 1;
    }
    // The balances before anything is written: a journal whose sums cannot
    // be made stops the closing with nothing changed.
    std::unordered_map<std::string, AccountSums> sums;
    if (!closed) sums = sumAccounts(*journal, nullptr).accounts;

    // The old year's journal as it was, whether or not the closing follows.
    const fs::path backup = inFolder(folder, layout::oldYearJournal(input.oldYear.toStdString()));
    tables::copyTable(journalPath, backup);
    patchQuietly(backup);
    if (auto mdx = tables::siblingFile(backup, "mdx")) removeIfPresent(*mdx);
    if (closed) return ClosingResult::AlreadyClosed;
    const std::string closing = input.closingAccount.trimmed().toStdString();
    const std::string result = input.resultAccount.trimmed().toStdString();
    const tables::Date date = toDate(input.date);
    const std::vector<std::string> accounts = chartAccounts(*chart);
    const PostingLines lines(*journal, posting, layout::kind::kClosing, date, "Év végi zárás", 12);
    std::vector<tables::Record> records;
    records.reserve(accounts.size() * 2);
    int64_t number = 0;
    int done = 0;
    for (const std::string& account : accounts) {
        // The balance: debits added, credits subtracted.
        const auto* s = sumsOf(sums, account);
        const int64_t m = s ? s->balance : 0;
        const std::string& contra = balanceSheetAccount(account) ? closing : result;
        std::optional<bool> accountDebit;
        if (m != 0) accountDebit = m < 0;
        std::optional<bool> contraDebit;
        if (accountDebit) contraDebit = !*accountDebit;
        const int64_t amount = m < 0 ? -m : m;
        records.push_back(lines.line(++number, contra, "", contraDebit, amount, "zárás"));
        records.push_back(lines.line(++number, account, contra, accountDebit, amount, "zárás"));
        if (progress) progress(++done, static_cast<int>(accounts.size()));
    }
    if (!records.empty()) journal->appendBatch(records);
    return ClosingResult::Closed;
}

std::vector<tables::Record> openingEntries(const tables::Table& journal, const tables::Table& chart,
                                           const tables::Table& target, const OpeningPosting& posting,
                                           const AccountPrefixes& partnerAccounts, const AccountProgress& progress) {
    const Sums sums = sumAccounts(journal, &partnerAccounts);
    const int document = journal.fieldIndex("biz_szam");
    // The partner's data that both lines of a carried item copy: (journal field, target field).
    std::vector<std::pair<int, int>> partnerData;
    for (const char* field : {"partnerkod", "bizonylat", "ugyfel"})
        if (journal.hasField(field) && target.hasField(field))
            partnerData.emplace_back(journal.fieldIndex(field), target.fieldIndex(field));
    const int covered = target.fieldIndex("kiegyenlit");
    const std::string opening = posting.openingAccount.trimmed().toStdString();
    const tables::Date date = toDate(posting.date);
    const std::vector<std::string> accounts = chartAccounts(chart);
    const PostingLines lines(target, posting.posting, layout::kind::kOpening, date, "Nyitás", posting.month);

    std::vector<tables::Record> records;
    records.reserve(2 * (sums.items + sums.accounts.size()));
    int64_t n = 1;
    int done = 0;
    auto pair = [&](const std::string& account, bool accountDebit, int64_t sum, std::string_view documentText) {
        records.push_back(lines.line(n + 1, opening, "", !accountDebit, sum, documentText));
        records.push_back(lines.line(n + 2, account, opening, accountDebit, sum, documentText));
    };
    for (const std::string& account : accounts) {
        if (progress) progress(++done, static_cast<int>(accounts.size()));
        if (!balanceSheetAccount(account)) continue;
        const auto* s = sumsOf(sums.accounts, account);
        if (!s) continue;
        for (const CarriedItem& item : s->openItems) {
            // On the side that keeps the partner's balance, at the remainder,
            // open: no settled sum, no links.
            pair(account, item.amount > 0, item.amount > 0 ? item.amount : -item.amount,
                 document >= 0 ? journal.getText(item.recno, document) : std::string());
            tables::Record& first = records[records.size() - 2];
            tables::Record& second = records.back();
            for (const auto& [from, to] : partnerData) {
                tables::Value v = journal.get(item.recno, from);
                if (v.isNull()) continue;
                first.set(to, v);
                second.set(to, v);
            }
            if (covered >= 0) {
                first.set(covered, false);
                second.set(covered, false);
            }
            n += 2;
        }
        // u = credits - debits of the account beyond its carried items.
        int64_t rest = s->balance;
        if (!subtractAmount(rest, s->carried)) tooLarge(journal, std::nullopt, account, true);
        const int64_t u = -rest;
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

    auto chart = tables::Table::open(chartPath, tables::OpenMode::ReadOnly);

    // The opening posting is made from the journal before it is emptied, so
    // no work copy of it is needed (in a new year's folder it would only be
    // written to be deleted).
    std::unique_ptr<tables::Table> journal;
    QString journalError;
    try {
        journal = tables::Table::open(journalPath, tables::OpenMode::Exclusive);
    } catch (const std::exception& e) {
        journalError = QString::fromStdString(errorText(e));
    }
    // The opening posting is made before anything is emptied: a journal
    // whose sums cannot be made stops the opening with nothing changed.
    std::vector<tables::Record> records;
    if (input.writeEntries) {
        if (!journal) journal = tables::Table::open(journalPath, tables::OpenMode::Exclusive);
        OpeningPosting posting = input.posting;
        posting.date = posting.date.addDays(1);
        std::unique_ptr<tables::Table> source;
        if (!input.source.empty()) source = tables::Table::open(input.source, tables::OpenMode::ReadOnly);
        records = openingEntries(source ? *source : *journal, *chart, *journal, posting, partnerAccounts(folder),
                                 progress);
    }

    const fs::path nav = inFolder(folder, layout::kNavFolder);
    for (std::string_view name : {layout::kIncomingHeaders, layout::kIncomingLines, layout::kOutgoingHeaders,
                                  layout::kOutgoingLines}) {
        try {
            auto path = tables::resolvePath(nav / std::string(name));
            if (!path) throw tables::TableError("Nem található: " + (nav / std::string(name)).string());
            bool memoFields = false;
            {
                auto table = tables::Table::open(*path, tables::OpenMode::Exclusive);
                table->empty();
                for (const tables::FieldDef& f : table->fields()) memoFields = memoFields || f.type == 'M';
            }
            // Its memo file goes with its lines; a table whose layout has a
            // memo field keeps the file, emptied, without which it would not open.
            if (auto memo = tables::siblingFile(*path, "dbt"); memo && !memoFields) {
                std::error_code ec;
                if (!fs::remove(*memo, ec) && ec) throw tables::TableError(memo->string() + ": " + ec.message());
            }
        } catch (const std::exception& e) {
            errors << QString::fromStdString(errorText(e));
        }
    }

    std::string notEmptied;
    if (journal) {
        try {
            journal->empty();
        } catch (const std::exception& e) {
            errors << QString::fromStdString(errorText(e));
            notEmptied = tables::userText(e.what());
        }
    } else {
        errors << journalError;
    }
    if (records.empty()) return errors;
    // A journal that was not emptied still holds the old year: the opening
    // posting beside its lines would count every balance twice.
    if (!notEmptied.empty())
        throw tables::TableError("A napló nem üríthető, ezért a nyitótételek nem íródtak be (" + notEmptied + ").");
    journal->appendBatch(records);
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
        openingEntries(*copy, chart, *target, {openingAccount, result.posting, result.month, date},
                       partnerAccounts(folder), progress);
    if (!records.empty()) target->appendBatch(records);
    result.lines = records.size();
    return result;
}

}  // namespace books
