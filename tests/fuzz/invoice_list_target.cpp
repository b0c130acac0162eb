// An invoice list from outside bytes: read in either tag set and, when it
// holds invoices, written into fresh invoice tables.  Numbers of odd length
// count as already on file, so that marking is reached too.
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "posting/invoice_list.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace layout = tables::layout;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    invoice_list::Plan plan;
    try {
        plan = invoice_list::readList(xml, [](const std::string& number) { return number.size() % 2 == 1; });
    } catch (const invoice_list::ListError&) {
        return 0;
    }
    if (plan.invoices.empty() && plan.onFile.empty()) return 0;
    tables::setSyncWrites(false);
    const std::filesystem::path folder = fuzz::scratchFolder() / "nav";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    tables::Table::create(folder / layout::kOutgoingHeaders, layout::invoiceHeaderFields());
    tables::Table::create(folder / layout::kOutgoingLines, layout::invoiceLineFields());
    auto headers = tables::Table::open(folder / layout::kOutgoingHeaders, tables::OpenMode::Exclusive);
    auto lines = tables::Table::open(folder / layout::kOutgoingLines, tables::OpenMode::Exclusive);
    try {
        invoice_list::writePlan(plan, *headers, *lines);
    } catch (const invoice_list::ListError&) {
    }
    return 0;
}
