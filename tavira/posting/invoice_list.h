// The import of an invoice list exported from the tax authority's online
// invoice system (XML, in the Hungarian or the English tag set) into the
// outgoing invoice tables of the nav folder: one header row per new invoice,
// one line row per invoice line; an invoice already in the header table is
// only marked posted (konyvelt).
//
// The list is read by a real XML parser: elements are known by their local
// name whatever namespace prefix they carry, attributes do not hide an
// element, and a value that spans lines is read whole.  The whole file is
// read and checked before anything is written, so a broken file, an amount
// that is not a number or a date that is not a date leaves the tables as
// they were.  Plain C++ over the table layer: no window, no Qt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/dbf.h"

namespace invoice_list {

enum class TagSet { None, Hungarian, English };

// The value of one field of a row to be written, and the element it came from.
struct FieldValue {
    std::string field;
    tables::Value value;
    std::string element;
};

// One row to be written: its fields in the order they were last set.
struct Row {
    std::vector<FieldValue> fields;
    void set(const std::string& field, const tables::Value& value, const std::string& element);
    const FieldValue* find(std::string_view field) const;
};

struct NewInvoice {
    std::string number;
    Row header;
    std::vector<Row> lines;
    bool marked = false;  // met again later in the same list
};

// What a list holds for the tables, worked out before anything is written.
struct Plan {
    TagSet tagSet = TagSet::None;
    std::vector<NewInvoice> invoices;      // in the order of the list
    std::vector<std::string> onFile;       // numbers already in the header table, to be marked
};

// A list that cannot be imported; the text is the message for the user.
class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kMissingFile = "Nincs meg az XML állomány";

// The largest list read: a list of a busy year is a few MB.  A larger file,
// or one that is no regular file (a FIFO, a device), is refused before it is
// read; a list with more than two million elements and attributes is refused
// before it is parsed.
inline constexpr std::uint64_t kListSizeLimit = std::uint64_t(32) << 20;
inline constexpr std::string_view kNotAList = "Nem megfelelő állomány";

// The tag set of a parsed list by its elements: Hungarian when the root is
// an invoice list of that set (its namespace names ".../szamla", or the
// list holds szamla elements), English when the root is Invoices; Hungarian
// when both hold.
// Reads a list held in memory; onFile tells whether an invoice number is in
// the header table already.  Throws ListError (a broken file, a bad amount
// or date, an invoice without a number); a list in neither tag set gives a
// plan with TagSet::None.
Plan readList(std::string_view xml, const std::function<bool(const std::string&)>& onFile);

struct Result {
    int added = 0;   // new invoices
    int marked = 0;  // invoices met again, marked posted
    int lines = 0;   // line rows written
};

// Imports the list file into the header and line tables.  Throws ListError
// with kMissingFile or kNotAList as its text, or with a message that names
// the invoice and the element at fault; nothing is written then.
Result importList(const std::filesystem::path& file, tables::Table& headers, tables::Table& lines);

// Writes a plan: every record is made (and so checked against the tables'
// columns) before the first is written.  Throws ListError naming the invoice
// and the element of a value that does not fit.  The lines are written before
// the headers, so a write that fails or is killed half-way never leaves a
// header without its lines; the next import of the list replaces the lines
// such a stop left without a header.
Result writePlan(const Plan& plan, tables::Table& headers, tables::Table& lines);

// An amount as the list writes it: an optional sign, digits and an optional
// fraction after a '.', blanks around allowed.  False when it is anything else.
bool parseDecimal(std::string_view text, double& out);

}  // namespace invoice_list
