/*
 * Reads the journal in one pass and groups its live lines into postings. A posting starts at a
 * head line, whose contra account is blank, and each posting is judged when the next head line or
 * the end of the journal is reached. Selected postings are handed line by line to a visitor, and
 * build gathers those lines. LineMaker then pairs each head with the first item after it to make
 * the printed lines, fed by add and closed by finish; layOut gathers them.
 */
#include "reports/journal_list_logic.h"

#include <string_view>

#include "reports/journal_walk.h"
#include "tables/dbf.h"

namespace reports::journal_list {

// Text that is empty or not a whole number gives 0: "12" is 12, while "1.5" and "" are 0, so such
// a range bound becomes 0.
int64_t postingNumberOf(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Walks backwards from the last record past deleted ones; the r-- > 0 test stops after record 0
// without unsigned wrap-around.
int64_t lastPostingNumber(const tables::Table& journal) {
    const int posting = journal.requireField("iktatoszam");
    for (uint32_t r = journal.recordCount(); r-- > 0;)
        if (!journal.isDeleted(r)) return journal.get(r, posting).asInt();
    return 0;
}

namespace {

// Spaces and NUL bytes both count as empty, and an empty field is blank too.
bool blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\0') return false;
    return true;
}

}  // namespace

void forEachEntry(const tables::Table& journal, const Selection& selection, const QString& dateFormat,
                  const std::function<void(const Entry&)>& visit) {
    const tables::RecordWalk walk(journal);
    const auto contra = walk.field("ellszamla");
    const auto posting = walk.field("iktatoszam");
    const auto partnerCode = walk.field("partnerkod");
    const auto side = walk.field("tartozik");
    const int amountIndex = journal.requireField("osszeg");
    // The field's decimals decide how osszeg is read below: through the walk as an integer when it
    // has none, otherwise through get().asInt().
    const bool wholeAmounts = journal.fields()[static_cast<size_t>(amountIndex)].decimals == 0;
    const auto amount = walk.field("osszeg");
    const int account = journal.requireField("szamlaszam");
    const int description = journal.requireField("megnevezes");
    // biz_szam is looked up, not required; when it is absent the index is negative and text()
    // yields an empty string.
    const int document = journal.fieldIndex("biz_szam");
    const int partner = journal.requireField("ugyfel");
    auto text = [&journal](uint32_t r, int field) {
        return field < 0 ? QString() : QString::fromStdString(journal.getText(r, field));
    };
    DateTexts dates(journal, "sz_datum", dateFormat);

    // The lines of the posting being read, from its head line on.
    std::vector<uint32_t> lines;
    bool inRange = false;
    bool hasPartner = false;
    Entry e;
    // Nothing is visited before the first head, for a posting out of range, or when a partner was
    // asked for and none of the posting's lines matched.
    auto flush = [&] {
        if (lines.empty() || !inRange || (selection.partner && !hasPartner)) return;
        for (uint32_t r : lines) {
            e.head = r == lines.front();
            e.posting = walk.integer(r, posting);
            e.account = text(r, account);
            e.debit = walk.logical(r, side);
            // One Entry is reused for every line, so the head clears the item fields an earlier
            // item left behind.
            if (e.head) {
                e.date.clear();
                e.amount = 0;
                e.description.clear();
                e.document.clear();
                e.partner.clear();
            } else {
                e.date = dates.of(r);
                e.amount = wholeAmounts ? walk.integer(r, amount) : journal.get(r, amountIndex).asInt();
                e.description = text(r, description);
                e.document = text(r, document);
                e.partner = text(r, partner);
            }
            visit(e);
        }
    };

    walk.forEachLive([&](uint32_t r) {
        // A head line closes the previous posting before opening its own. With first=5 and last=7,
        // a head numbered 8 sets inRange false, so that posting is dropped at its flush.
        if (blank(walk.raw(r, contra))) {
            flush();
            lines.clear();
            const int64_t n = walk.integer(r, posting);
            inRange = selection.first <= n && n <= selection.last;
            hasPartner = false;
        } else if (lines.empty()) {
            return;  // before the first head line
        }
        lines.push_back(r);
        // Head and item lines are both checked. A partner of 0 never sets hasPartner, so with
        // partner 0 every posting is dropped.
        if (selection.partner && *selection.partner != 0 && walk.integer(r, partnerCode) == *selection.partner)
            hasPartner = true;
    });
    // The last posting has no following head line to close it.
    flush();
}

std::vector<Entry> build(const tables::Table& journal, const Selection& selection, const QString& dateFormat) {
    std::vector<Entry> entries;
    forEachEntry(journal, selection, dateFormat, [&](const Entry& e) { entries.push_back(e); });
    return entries;
}

// ---- the printed lines ----------------------------------------------------------------------

void LineMaker::add(const Entry& entry) {
    // A new head first emits any waiting head on a line of its own. Only the first item after a
    // head takes it: H1, I1, I2, H2 prints (H1+I1) and (I2), and H2 waits.
    if (entry.head) {
        finish();
        head_ = entry;
        return;
    }
    PrintedLine line;
    line.head = std::move(head_);
    // A moved-from optional still holds a value, so the reset is what stops the next item from
    // reprinting the head.
    head_.reset();
    line.item = entry;
    print_(line);
}

void LineMaker::finish() {
    if (!head_) return;
    PrintedLine line;
    line.head = std::move(head_);
    head_.reset();
    print_(line);
}

std::vector<PrintedLine> layOut(const std::vector<Entry>& entries) {
    std::vector<PrintedLine> out;
    LineMaker maker([&](const PrintedLine& line) { out.push_back(line); });
    for (const Entry& e : entries) maker.add(e);
    maker.finish();
    return out;
}

}  // namespace reports::journal_list
