// The turn of the year over a journal from outside bytes: the closing of the
// old year, the opening of the new one and the opening-balance transfer, each
// on a company of its own whose chart holds a few accounts of every class.
// Input: the journal's records byte for byte, each with its deletion mark
// first, in the journal's layout with the amount (osszeg), the VAT (afa) and
// the settled sum (rendezve) 19 digits wide, as old journals may have them;
// bytes after the last whole record are left out.
#include <fcntl.h>
#include <unistd.h>

#include <QDate>
#include <string>
#include <vector>

#include "books/year_change.h"
#include "fuzz_target.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace {

void putLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A company in folder whose journal holds the input's whole records.
bool makeCompany(const fs::path& folder, const uint8_t* data, size_t size) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / std::string(layout::kNavFolder));
    tables::Table::create(folder / std::string(layout::kChart), layout::chartFields());
    {
        auto chart = tables::Table::open(folder / std::string(layout::kChart), tables::OpenMode::Exclusive);
        std::vector<tables::Record> accounts;
        for (const char* a : {"311", "384", "454", "466", "491", "492", "493", "5", "911"}) {
            tables::Record r = chart->blankRecord();
            r.set("szamlaszam", a);
            accounts.push_back(r);
        }
        chart->appendBatch(accounts);
    }
    for (std::string_view t : {layout::kIncomingHeaders, layout::kOutgoingHeaders})
        tables::Table::create(folder / std::string(layout::kNavFolder) / std::string(t), layout::invoiceHeaderFields());
    for (std::string_view t : {layout::kIncomingLines, layout::kOutgoingLines})
        tables::Table::create(folder / std::string(layout::kNavFolder) / std::string(t), layout::invoiceLineFields());

    const fs::path journal = folder / std::string(layout::kJournal);
    std::vector<tables::FieldDef> fields = layout::journalFields();
    for (tables::FieldDef& f : fields)
        if (f.name == "OSSZEG" || f.name == "AFA" || f.name == "RENDEZVE") f.length = 19;
    tables::Table::create(journal, fields);
    size_t recordLength = 0;
    uint16_t headerLength = 0;
    {
        auto t = tables::Table::open(journal, tables::OpenMode::ReadOnly);
        for (const auto& f : t->fields()) recordLength += static_cast<size_t>(f.length);
        recordLength += 1;  // the deletion mark
    }
    const size_t records = size / recordLength;
    const int fd = ::open(journal.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char header[32];
    bool ok = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    headerLength = static_cast<uint16_t>(header[8] | (header[9] << 8));
    if (ok && static_cast<size_t>(header[10] | (header[11] << 8)) != recordLength) ok = false;
    std::string body(reinterpret_cast<const char*>(data), records * recordLength);
    body += '\x1A';
    ok = ok && ::pwrite(fd, body.data(), body.size(), headerLength) == static_cast<ssize_t>(body.size());
    putLe32(header + 4, static_cast<uint32_t>(records));
    ok = ok && ::pwrite(fd, header + 4, 4, 4) == 4;
    ::close(fd);
    return ok;
}

template <typename F>
void tolerate(F f) {
    try {
        f();
    } catch (const tables::TableError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tables::setSyncWrites(false);
    const fs::path company = fuzz::scratchFolder() / "ceg";
    const QDate date(2025, 12, 31);

    if (makeCompany(company, data, size))
        tolerate([&] { books::closeYear(company, {QStringLiteral("493"), QStringLiteral("492"), date, QStringLiteral("25")}); });

    if (makeCompany(company, data, size)) {
        books::OpeningInput opening;
        opening.posting.date = date;
        opening.writeEntries = true;
        tolerate([&] { books::openYear(company, opening); });
    }

    if (makeCompany(company, data, size)) {
        const fs::path target = fuzz::scratchFolder() / "uj";
        std::error_code ec;
        fs::remove_all(target, ec);
        fs::create_directories(target);
        tables::Table::create(target / std::string(layout::kJournal), layout::journalFields());
        tolerate([&] {
            auto chart = tables::Table::open(company / std::string(layout::kChart), tables::OpenMode::ReadOnly);
            books::transferOpening(company, *chart, target, QStringLiteral("491"), date.addDays(1));
        });
    }
    return 0;
}
