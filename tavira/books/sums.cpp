/*
 * Builds the refusal for a checked sum that overflowed. sumTooLarge decodes the stored account
 * through the journal's codec and passes it to sumTooLargeFor. That function names the line and,
 * when the journal has an iktatoszam field, its posting number, then throws tables::TableError.
 */
#include "books/sums.h"

namespace books {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

void sumTooLargeFor(std::string_view account, const tables::Table* journal, std::optional<uint32_t> line) {
    std::string where;
    if (journal && line) {
        const int posting = journal->fieldIndex("iktatoszam");
        where = "a napló " + std::to_string(*line + 1) + ". sorában";
        if (posting >= 0) where += " (iktatószám: " + std::string(trimmed(journal->raw(*line, posting))) + ")";
        where += " ";
    }
    throw tables::TableError("Túl nagy összeg " + where + "a(z) " + std::string(account) +
                             " számlán: a számla egyenlege nem fér el az összesítésben. Nem íródott semmi; "
                             "javítsa a tétel összegét.");
}

void sumTooLarge(const tables::Table& journal, std::optional<uint32_t> line, std::string_view storedAccount) {
    sumTooLargeFor(journal.codec().decode(trimmed(storedAccount)), &journal, line);
}

}  // namespace books
