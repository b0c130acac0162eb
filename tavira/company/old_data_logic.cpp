#include "company/old_data_logic.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QString>
#include <array>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "books/links.h"
#include "company/old_data_swap.h"
#include "tables/codepage.h"
#include "tables/layouts.h"
#include "tables/quoting.h"
#include "tables/schema.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace olddata {

namespace {

// The company's tables are written in code page 852: text read as 852 is
// stored as the very bytes it was read from.
const tables::Codec& dosCodec() { return tables::codecFor(tables::CodePage::CP852); }

// The letters of the old program's map, by old byte; every other byte stays
// the byte it is.
struct LetterMap {
    std::array<std::string, 256> letter;
    LetterMap() {
        for (int b = 0; b < 256; ++b) letter[static_cast<size_t>(b)] = dosCodec().decode(std::string(1, static_cast<char>(b)));
        const std::pair<int, const char*> map[] = {
            {129, "ü"}, {130, "é"}, {138, "Ő"}, {139, "ő"}, {143, "Á"}, {148, "ö"}, {153, "Ö"}, {154, "Ü"}, {160, "á"},
            {161, "í"}, {162, "ó"}, {163, "ú"}, {181, "Á"}, {214, "Í"}, {218, "é"}, {224, "Ó"}, {233, "é"}, {235, "Ű"},
        };
        for (const auto& [b, l] : map) letter[static_cast<size_t>(b)] = l;
    }
};

const LetterMap& letters() {
    static const LetterMap m;
    return m;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string_view rightTrimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// One phase: an old table read, a new one written, and where it stands.
class Phase {
public:
    Phase(const tables::Table& old, tables::Table& target, std::string name)
        : old_(old), new_(target), name_(std::move(name)) {}

    // The row being converted (physical, from 0).
    void at(uint32_t row) { row_ = row; }

    bool oldHas(std::string_view field) const { return old_.hasField(field); }
    bool newHas(std::string_view field) const { return new_.hasField(field); }
    // The old field's stored bytes without trailing blanks; empty when the old table lacks it.
    std::string_view oldBytes(std::string_view field) const {
        const int f = old_.fieldIndex(field);
        return f < 0 ? std::string_view() : rightTrimmed(old_.raw(row_, f));
    }
    bool oldBlank(std::string_view field) const { return trimmed(oldBytes(field)).empty(); }
    // An old field's value; a number field whose bytes are no number (or
    // one too large) fails with the table, row and field named, never reads
    // as a blank.
    tables::Value oldValue(std::string_view field) const {
        if (!oldHas(field)) return tables::Value();
        tables::Value v;
        try {
            v = old_.get(row_, field);
        } catch (const std::exception& e) {
            fail(field, e.what());
        }
        const auto& def = old_.fields()[static_cast<size_t>(old_.fieldIndex(field))];
        if ((def.type == 'N' || def.type == 'F') && v.isNull() && !oldBlank(field))
            fail(field, "nem szám: " + tables::quotedValue(dosCodec().decode(trimmed(oldBytes(field)))));
        return v;
    }
    int64_t oldInt(std::string_view field) const { return oldValue(field).asInt(); }

    // Sets a field of the new row; a value the field cannot take fails with
    // the table, row and field named.
    void put(tables::Record& rec, std::string_view field, const tables::Value& value) const {
        if (!newHas(field)) return;
        try {
            rec.set(field, value);
        } catch (const std::exception& e) {
            fail(field, e.what());
        }
    }
    // An old field copied unchanged (text byte for byte).
    void copy(tables::Record& rec, std::string_view field) const {
        if (!oldHas(field)) return;
        const auto& def = old_.fields()[static_cast<size_t>(old_.fieldIndex(field))];
        if (def.type == 'C')
            put(rec, field, dosCodec().decode(oldBytes(field)));
        else
            put(rec, field, oldValue(field));
    }
    // An old text field through the letter map, when the old table has it.
    void mapped(tables::Record& rec, std::string_view field) const {
        if (oldHas(field)) put(rec, field, magyarkod(oldBytes(field)));
    }

    [[noreturn]] void fail(std::string_view field, const std::string& why) const {
        throw ConversionError("Az adatátvétel nem sikerült, a cég adatai nem változtak. Tábla: " + name_ +
                              ", sor: " + std::to_string(row_ + 1) + ", mező: " + std::string(field) + " (" + why + ")");
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw ConversionError("Az adatátvétel nem sikerült, a cég adatai nem változtak. Tábla: " + name_ +
                              ", sor: " + std::to_string(row_ + 1) + " (" + why + ")");
    }

    tables::Record blank() const { return new_.blankRecord(); }

    // Calls convert(row) for every live old row in physical order, the
    // progress told every so many rows.
    template <typename Convert>
    void eachRow(const Progress& progress, Convert&& convert) {
        for (uint32_t r = 0; r < old_.recordCount(); ++r) {
            if (old_.isDeleted(r)) continue;
            at(r);
            if (progress.row && r % 256 == 0) progress.row(r);
            convert(r);
        }
    }
    const std::string& name() const { return name_; }

private:
    const tables::Table& old_;
    tables::Table& new_;
    std::string name_;
    uint32_t row_ = 0;
};

// The new tables, built in a folder of their own inside the company's, which
// this conversion holds (an exclusive flock) for as long as it runs: the
// opening of another program leaves a held folder alone.
class Staging {
public:
    explicit Staging(const fs::path& companyFolder) {
        std::string pattern = (companyFolder / (std::string(kWorkFolderPrefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw ConversionError("Az adatátvétel nem sikerült, a cég adatai nem változtak: a munkakönyvtár nem hozható létre (" +
                                  companyFolder.string() + ")");
        folder_ = pattern;
        fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~Staging() {
        std::error_code ec;
        if (!keep_) fs::remove_all(folder_, ec);
        if (fd_ >= 0) ::close(fd_);
    }
    const fs::path& folder() const { return folder_; }
    // The folder stays for the next opening, which finishes the swap.
    void keep() { keep_ = true; }
    // An empty table of the layout of fields, stamped with the Hungarian DOS
    // language byte.
    fs::path tableLike(const std::vector<tables::FieldDef>& fields, std::string_view name) {
        const fs::path path = folder_ / std::string(name);
        tables::Table::create(path, fields, layout::kHungarian852);
        tables::patchHeader(path, layout::kHungarian852);
        return path;
    }

private:
    fs::path folder_;
    int fd_ = -1;
    bool keep_ = false;
};

// The rows are appended in batches.
class Writer {
public:
    explicit Writer(tables::Table& t) : t_(t) {}
    void add(tables::Record r) {
        rows_.push_back(std::move(r));
        if (rows_.size() >= 4096) flush();
    }
    void flush() {
        if (!rows_.empty()) t_.appendBatch(rows_);
        rows_.clear();
    }

private:
    tables::Table& t_;
    std::vector<tables::Record> rows_;
};

void tell(const Progress& p, const QString& caption) {
    if (p.phase) p.phase(caption);
}

// Phases 1 to 3: the journal, the settlements moved from head lines to the
// next line, and links to line 1 pointed at line 2.
void convertJournal(const tables::Table& old, tables::Table& target, const Progress& progress) {
    Phase ph(old, target, std::string(layout::kJournal));
    Writer out(target);
    const int memo = target.fieldIndex("rend_tetel");
    int64_t partner = 0;
    int64_t carried = 0;
    // The row before the one being converted waits: a head line with a
    // settled sum hands its links and sum to the row after it.
    std::optional<tables::Record> waiting;
    bool waitingReceived = false;
    auto send = [&](tables::Record r) {
        if (memo >= 0) {
            const std::string links = r.get(memo).asText();
            if (!links.empty()) ph.put(r, "rend_tetel", linksToLineTwo(links));
        }
        out.add(std::move(r));
    };
    ph.eachRow(progress, [&](uint32_t r) {
        const bool head = ph.oldBlank("ellszamla");
        if (head) partner = 0;
        if (ph.oldInt("partnerkod") > 0) partner = ph.oldInt("partnerkod");
        tables::Record rec = ph.blank();
        for (const char* f : {"iktatoszam", "ellszamla", "sz_datum", "telj_datum", "fiz_hatar", "afa_datum", "afa_osszeg",
                              "honap", "osszeg", "tartozik", "afaszaz", "afatipus", "munkaszam", "rendezve", "al_iktato",
                              "b_p", "mrendezve", "b_sorszam"})
            ph.copy(rec, f);
        ph.mapped(rec, "szamlaszam");
        ph.mapped(rec, "biz_szam");
        ph.mapped(rec, "megnevezes");
        // The old program kept a posting's VAT total on its head line: the
        // line after it receives that VAT when it has none of its own.
        const int64_t vat = ph.oldInt("afa");
        ph.put(rec, "afa", static_cast<long long>(vat != 0 ? vat : carried));
        carried = ph.oldInt("afa_osszeg");
        if (partner > 0 && !head && !ph.oldBlank("afaszaz")) {
            ph.put(rec, "partnerkod", static_cast<long long>(partner));
            ph.mapped(rec, "ugyfel");
        }
        if (ph.oldHas("rend_tetel")) {
            const std::string links = linksFromOld(old.get(r, "rend_tetel").asText());
            if (!links.empty()) ph.put(rec, "rend_tetel", links);
        }
        bool received = false;
        if (waiting) {
            if (!waitingReceived && waiting->get("al_iktato").asInt() == 1 && waiting->get("rendezve").asInt() > 0) {
                if (memo >= 0) ph.put(rec, "rend_tetel", waiting->get(memo));
                ph.put(rec, "rendezve", waiting->get("rendezve"));
                if (memo >= 0) waiting->set(memo, tables::Value());
                waiting->set("rendezve", 0);
                received = true;
            }
            send(std::move(*waiting));
        }
        waiting = std::move(rec);
        waitingReceived = received;
    });
    if (waiting) send(std::move(*waiting));
    out.flush();
}

// Phase 4: partners with a name.
void convertPartners(const tables::Table& old, tables::Table& target, const Progress& progress) {
    Phase ph(old, target, std::string(layout::kPartners));
    Writer out(target);
    ph.eachRow(progress, [&](uint32_t) {
        if (ph.oldValue("nev").isNull() || ph.oldBlank("nev")) return;
        std::string address;
        const std::string_view cim = ph.oldBytes("cim");
        if (ph.oldHas("cim") && !trimmed(cim).empty()) {
            address = cim.find('|') != std::string_view::npos ? magyarkod(cim) : addressFromColumns(cim);
        } else {
            address = magyarkod(trimmed(ph.oldBytes("irsz"))) + "|" + magyarkod(trimmed(ph.oldBytes("varos"))) + "||" +
                      magyarkod(trimmed(ph.oldBytes("utca"))) + "||||||";
        }
        tables::Record rec = ph.blank();
        ph.put(rec, "partnerkod", ph.oldValue("kod"));
        ph.mapped(rec, "nev");
        for (const char* f : {"adoszam", "telefon", "bankszam", "kata"}) ph.copy(rec, f);
        ph.put(rec, "cim", address);
        for (const char* f : {"banknev", "egyeb", "ev_szam", "megj_sz", "e_mail", "csoport"}) ph.put(rec, f, std::string(" "));
        out.add(std::move(rec));
    });
    out.flush();
}

// Phase 5: every account.
void convertChart(const tables::Table& old, tables::Table& target, const Progress& progress) {
    Phase ph(old, target, std::string(layout::kChart));
    Writer out(target);
    ph.eachRow(progress, [&](uint32_t) {
        tables::Record rec = ph.blank();
        ph.copy(rec, "szamlaszam");
        ph.mapped(rec, "szamlanev");
        ph.mapped(rec, "hosszunev");
        for (const char* f : {"konyvelhet", "szamla", "merleg"}) ph.copy(rec, f);
        out.add(std::move(rec));
    });
    out.flush();
}

// Phase 6: every settings row.
void convertSettings(const tables::Table& old, tables::Table& target, const Progress& progress) {
    Phase ph(old, target, std::string(layout::kSettings));
    Writer out(target);
    ph.eachRow(progress, [&](uint32_t) {
        tables::Record rec = ph.blank();
        ph.mapped(rec, "megnevezes");
        if (ph.oldHas("szoveg")) {
            std::string text = magyarkod(ph.oldBytes("szoveg"));
            if (text == "vevöszámla") text = "vevőszámla";
            ph.put(rec, "szoveg", text);
        }
        ph.copy(rec, "ertek1");
        ph.copy(rec, "ertek2");
        out.add(std::move(rec));
    });
    out.flush();
}

}  // namespace

std::string magyarkod(std::string_view oldBytes) {
    const LetterMap& m = letters();
    std::string out;
    out.reserve(oldBytes.size());
    for (char c : oldBytes) out += m.letter[static_cast<unsigned char>(c)];
    return out;
}

std::string linksFromOld(std::string_view oldText) {
    const std::vector<std::string_view> t = tokens(oldText);
    std::string out;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        out.append(t[i]).append(";").append(t[i + 2]).append(";").append(t[i + 1]).append(";\r\n");
    }
    return out;
}

std::string linksToLineTwo(const std::string& links) {
    std::string out;
    size_t start = 0;
    while (start < links.size()) {
        size_t end = links.find("\r\n", start);
        const size_t stop = end == std::string::npos ? links.size() : end;
        std::string line = links.substr(start, stop - start);
        const size_t first = line.find(';');
        if (first != std::string::npos) {
            const size_t second = line.find(';', first + 1);
            if (second != std::string::npos && line.compare(first + 1, second - first - 1, "1") == 0)
                line.replace(first + 1, 1, "2");
        }
        out += line;
        if (end != std::string::npos) out += "\r\n";
        start = end == std::string::npos ? links.size() : end + 2;
    }
    return out;
}

std::string addressFromColumns(std::string_view oldBytes) {
    static const std::pair<size_t, size_t> columns[] = {{1, 4},   {5, 24},  {25, 29}, {30, 49}, {50, 57},
                                                        {58, 62}, {63, 67}, {68, 72}, {73, 77}};
    std::string out;
    for (const auto& [from, to] : columns) {
        const std::string_view piece =
            from - 1 < oldBytes.size() ? oldBytes.substr(from - 1, to - from + 1) : std::string_view();
        out += magyarkod(trimmed(piece)) + "|";
    }
    return out;
}

std::optional<std::string> missingOldTable(const fs::path& oldFolder) {
    for (std::string_view name : {layout::kJournal, layout::kPartners, layout::kChart, layout::kSettings})
        if (!tables::resolvePath(oldFolder / std::string(name))) return std::string(name);
    return std::nullopt;
}

void convert(const fs::path& oldFolder, const fs::path& companyFolder, const Progress& progress) {
    using Convert = void (*)(const tables::Table&, tables::Table&, const Progress&);
    struct Step {
        std::string_view table;
        const char* caption;
        Convert run;
    };
    const Step steps[] = {
        {layout::kJournal, "könyvelés átalakítása", convertJournal},
        {layout::kPartners, "partnerek átalakítása", convertPartners},
        {layout::kChart, "szamlanév átalakítása", convertChart},
        {layout::kSettings, "adatok átalakítása", convertSettings},
    };
    // The company's tables are held under exclusive use from the start to the
    // end: another program that holds one of them stops the conversion.
    struct Held {
        const Step* step;
        fs::path oldTable;
        std::unique_ptr<tables::Table> company;
    };
    std::vector<Held> held;
    for (const Step& s : steps) {
        const auto oldTable = tables::resolvePath(oldFolder / std::string(s.table));
        const auto companyTable = tables::resolvePath(companyFolder / std::string(s.table));
        if (!oldTable || !companyTable) continue;  // a phase runs only when both tables exist
        held.push_back({&s, *oldTable, tables::Table::open(*companyTable, tables::OpenMode::Exclusive)});
    }
    Staging staging(companyFolder);
    std::vector<SwapFile> files;
    for (const Held& h : held) {
        const Step& s = *h.step;
        tell(progress, QString::fromUtf8(s.caption));
        try {
            const fs::path fresh = staging.tableLike(h.company->fields(), s.table);
            {
                auto old = tables::Table::open(h.oldTable, tables::OpenMode::ReadOnly);
                // A table cut short (in the middle of a record, or with fewer
                // records than its header counts) is not converted in part.
                if (old->cutShort())
                    throw ConversionError("Az adatátvétel nem sikerült, a cég adatai nem változtak. Tábla: " +
                                          std::string(s.table) + ", sor: " + std::to_string(old->recordCount() + 1) +
                                          " (" + old->report() + ")");
                auto target = tables::Table::open(fresh, tables::OpenMode::Exclusive);
                s.run(*old, *target, progress);
            }
            const fs::path company = h.company->path();
            files.push_back({fresh.filename().string(), company.filename().string()});
            const fs::path freshMemo = fs::path(fresh).replace_extension(".dbt");
            if (fs::exists(freshMemo)) {
                fs::path companyMemo = fs::path(company).replace_extension(".dbt");
                if (auto existing = tables::resolvePath(companyMemo)) companyMemo = *existing;
                files.push_back({freshMemo.filename().string(), companyMemo.filename().string()});
            }
        } catch (const ConversionError&) {
            throw;
        } catch (const std::exception& e) {
            throw ConversionError("Az adatátvétel nem sikerült, a cég adatai nem változtak. Tábla: " + std::string(s.table) +
                                  " (" + e.what() + ")");
        }
    }
    if (files.empty()) return;
    // Every phase has succeeded: the new tables take the place of the old, all
    // of them or none.
    try {
        swapIn(companyFolder, staging.folder(), files);
    } catch (const SwapUnfinished&) {
        staging.keep();
        throw;
    }
    // The index files of the old tables say nothing of the new ones.
    for (const Held& h : held) {
        if (auto index = tables::resolvePath(fs::path(h.company->path()).replace_extension(".mdx"))) {
            std::error_code ec;
            fs::remove(*index, ec);
        }
    }
}

}  // namespace olddata
