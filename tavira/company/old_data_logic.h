// The conversion of the books of the earlier DOS-era program, without a
// window: its journal, partners, chart of accounts and settings rows are
// read from the old folder and written, reshaped, into new tables built
// beside the company's; only when every phase has succeeded do the new
// tables take the place of the company's four.  A failure leaves the
// company exactly as it was and says which table, row and field failed.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tables/dbf.h"

namespace olddata {

// The old text of the DOS program: the 18 bytes of its letter map become
// their letters; every other byte is kept as it is, so that the company's
// tables (code page 852) store it unchanged.  UTF-8 out.
std::string magyarkod(std::string_view oldBytes);

// The old settlement links, blank-separated groups of posting number,
// amount and line number, as links "posting;line;amount;" CR LF; a trailing
// incomplete group is dropped.
std::string linksFromOld(std::string_view oldText);
// Every link whose line part is exactly "1" gets "2" instead.
std::string linksToLineTwo(const std::string& links);

// An old partner address without "|": cut into its fixed columns, each
// without blanks around it and followed by "|" (old bytes, mapped).
std::string addressFromColumns(std::string_view oldBytes);

// The first of the four old tables (journal, partners, chart, settings, in
// that order) that the old folder lacks; nullopt when all are there.
std::optional<std::string> missingOldTable(const std::filesystem::path& oldFolder);

// What the conversion tells while it runs: the caption of each phase, and
// the number of the old row being converted (from 0).
struct Progress {
    std::function<void(const QString&)> phase;
    std::function<void(uint32_t)> row;
};

// A failure: the table, the old row (from 1) and the field; nothing of the
// company was changed.
class ConversionError : public tables::TableError {
public:
    using tables::TableError::TableError;
};

// Runs the six phases; a phase runs only when both its old and its new table
// exist.  The company's tables are held under exclusive use throughout: one
// that another program holds stops the conversion with tables::tableBusy
// before anything is written.  The new tables take the place of the old as
// one change (old_data_swap.h).  Throws ConversionError (SwapUnfinished when
// the swap must be finished by the next opening).
void convert(const std::filesystem::path& oldFolder, const std::filesystem::path& companyFolder,
             const Progress& progress = {});

}  // namespace olddata
