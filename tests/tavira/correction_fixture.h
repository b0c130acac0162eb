// Journal lines with settlement links for the tests of the correction
// screen, and the check that the links of a journal agree with each other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "journal_lines.h"
#include "tables/layouts.h"

namespace correction_fixture {

namespace layout = tables::layout;

struct Line {
    int64_t posting = 0;
    int64_t line = 0;
    int64_t osszeg = 0;
    int64_t afa = 0;
    std::vector<layout::SettlementLink> links;
    std::optional<int64_t> partner;
    std::string afatipus;
    std::string text;                 // megnevezes; tells where a line came from
    std::optional<int64_t> rendezve;  // default: the sum of the links
    std::optional<bool> settled;      // default: the links reach osszeg + afa
    std::string contra = "454";       // ellszamla; empty on head lines
};

// Appends the lines to the journal, creating it when it does not exist.
inline void writeLines(const std::filesystem::path& journal, const std::vector<Line>& lines) {
    if (!std::filesystem::exists(journal)) tables::Table::create(journal, layout::journalFields());
    auto t = tables::Table::open(journal, tables::OpenMode::Exclusive);
    const journal_lines::Writer w(*t);
    for (const Line& l : lines) {
        journal_lines::Line line{.posting = l.posting,
                                 .line = l.line,
                                 .account = "311",
                                 .contra = l.line == 1 ? std::string() : l.contra,
                                 .amount = l.osszeg,
                                 .vat = l.afa,
                                 .kind = l.afatipus,
                                 .debit = true,
                                 .partner = l.partner.value_or(0),
                                 .text = l.text};
        journal_lines::settle(line, l.links);  // covered when the links reach osszeg + afa
        line.covered = l.settled.value_or(!l.links.empty() && *line.covered);
        if (l.rendezve) line.settled = *l.rendezve;
        t->append(w.record(line));
    }
}

inline std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What is wrong with the journal's settlements, one finding a line; empty
// when every link names an existing line whose own links name it back with
// the same amount, every settled sum is the sum of the line's links, and a
// line is flagged fully settled exactly when that sum reaches its gross.
inline std::vector<std::string> settlementProblems(const tables::Table& t) {
    struct Seen {
        std::vector<layout::SettlementLink> links;
        int64_t settled, gross;
        bool flag;
    };
    std::map<std::pair<int64_t, int64_t>, Seen> lines;
    for (uint32_t r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r)) continue;
        lines[{t.get(r, "iktatoszam").asInt(), t.get(r, "al_iktato").asInt()}] = {
            layout::parseLinks(t.get(r, "rend_tetel").asText()), t.get(r, "rendezve").asInt(),
            t.get(r, "osszeg").asInt() + t.get(r, "afa").asInt(), t.get(r, "kiegyenlit").asBool()};
    }
    std::vector<std::string> problems;
    for (const auto& [key, seen] : lines) {
        const std::string name = std::to_string(key.first) + "/" + std::to_string(key.second);
        int64_t sum = 0;
        for (const auto& link : seen.links) {
            sum += link.amount;
            const auto other = lines.find({link.posting, link.line});
            const std::string target = std::to_string(link.posting) + "/" + std::to_string(link.line);
            if (other == lines.end()) {
                problems.push_back(name + " names the missing line " + target);
                continue;
            }
            bool back = false;
            for (const auto& l : other->second.links)
                back = back || (l.posting == key.first && l.line == key.second && l.amount == link.amount);
            if (!back) problems.push_back(name + " names " + target + ", which does not name it back");
        }
        if (sum != seen.settled)
            problems.push_back(name + " has rendezve " + std::to_string(seen.settled) + " but links of " + std::to_string(sum));
        if (seen.flag != (sum != 0 && sum == seen.gross)) problems.push_back(name + " has the wrong kiegyenlit");
    }
    return problems;
}

}  // namespace correction_fixture
