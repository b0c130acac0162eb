// The notes beside the journal from outside bytes: a settlement's
// (settlement.pending), the postings' waiting for links (links.pending), the
// book check's repair (linkrepair.pending); the first byte chooses which.  Each is found by the opening's repairs over a
// small journal with settled lines.
#include <fstream>

#include "books/link_repair.h"
#include "books/repairs.h"
#include "books/settlement_note.h"
#include "fuzz_target.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace {

// A journal of an invoice of 10 000 settled with 4 000 by posting 2, and an
// open payment of 8 000.
void makeJournal(const fs::path& path) {
    for (const char* ext : {".dbf", ".dbt"}) fs::remove(fs::path(path).replace_extension(ext));
    tables::Table::create(path, layout::journalFields());
    auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
    struct Line {
        int posting, line;
        const char* account;
        long long amount, settled;
        std::vector<layout::SettlementLink> links;
    } lines[] = {{1, 1, "311", 10000, 0, {}},          {1, 2, "9111", 10000, 4000, {{2, 2, 4000}}},
                 {2, 1, "384", 4000, 0, {}},           {2, 2, "311", 4000, 4000, {{1, 2, 4000}}},
                 {3, 1, "384", 8000, 0, {}},           {3, 2, "311", 8000, 0, {}}};
    std::vector<tables::Record> records;
    for (const Line& l : lines) {
        tables::Record r = t->blankRecord();
        r.set("iktatoszam", l.posting);
        r.set("al_iktato", l.line);
        r.set("szamlaszam", l.account);
        r.set("osszeg", l.amount);
        r.set("rendezve", l.settled);
        r.set("rend_tetel", layout::formatLinks(l.links));
        records.push_back(r);
    }
    t->appendBatch(records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    tables::setSyncWrites(false);
    const fs::path journal = fuzz::scratchFolder() / std::string(layout::kJournal);
    makeJournal(journal);
    const bool links = data[0] & 1;
    const bool repair = data[0] & 2;
    {
        std::ofstream out(journal.parent_path() / (repair  ? books::kLinkRepairFile
                                                   : links ? books::kPendingLinksFile
                                                           : books::kPendingFile),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        auto t = tables::Table::open(journal, tables::OpenMode::Shared);
        std::string report;
        if (repair) books::completeInterruptedLinkRepair(*t, &report);
        else if (links) books::completePendingLinks(*t, &report);
        else books::completeInterruptedSettlement(*t, &report);
    } catch (const tables::TableError&) {
    }
    return 0;
}
