/*
 * Reads an XML invoice list in either of two tag sets, Hungarian or English, and adds its new
 * invoices to a headers table and a lines table. importList reads the file within a size limit,
 * caps the markup count, parses it with pugixml and collects the invoice numbers already in the
 * headers; readList does the same for text held in memory. The Reader walks the tree in document
 * order and fills a Plan: one header Row and its line Rows per new invoice, each value tagged with
 * the element it came from. Invoices already on file or repeated in the list are marked posted
 * ("konyvelt") instead of being added. writePlan turns every Row into a record before taking the
 * write locks, so an error found while reading or converting throws ListError before either table
 * is touched.
 */
#include "posting/invoice_list.h"

#include <pugixml.hpp>

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "platform/input_file.h"
#include "tables/quoting.h"

namespace invoice_list {

namespace {

// Drops any namespace prefix, so "ns2:invoice" and "invoice" both give "invoice".
std::string_view localName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Only these four count as blanks; other whitespace is kept as part of a value.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The text an element holds itself, trimmed of the blanks around it.
std::string ownText(const pugi::xml_node& node) {
    // Only direct text and CDATA children count, so nested elements' text is left out: <a> x
    // <b>y</b> z </a> gives "x  z".
    std::string text;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return trimmed(text);
}

// Each line break inside a value (CR LF, LF CR, or one of them alone)
// becomes the separator.
std::string joinLines(std::string_view s, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            // A CR LF or LF CR pair makes one separator, but a doubled CR or LF makes two. With "
            // ", "a\r\nb\n\nc" gives "a b  c".
            if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c) ++i;
            out += separator;
        } else {
            out += c;
        }
    }
    return out;
}

// Calls visit(node, true) when an element below root opens and
// visit(node, false) when it closes, in document order.  Iterative, so that
// no nesting depth can exhaust the stack; visit returning false stops.
template <typename Visit>
void forEachElement(const pugi::xml_node& root, Visit&& visit) {
    // Non-element nodes such as text and comments are passed over, but the walk still goes on to
    // their siblings.
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            if (!visit(n, true)) return;
            if (pugi::xml_node child = n.first_child()) {
                n = child;
                continue;
            }
            if (!visit(n, false)) return;
        }
        // Climbs until a next sibling exists, closing each element it leaves; root is never
        // reported, and an empty root ends the walk at once.
        while (!n.next_sibling()) {
            n = n.parent();
            if (!n || n == root) return;
            if (!visit(n, false)) return;
        }
        n = n.next_sibling();
    }
}

// The first element below node (node excluded) with this local name, in document order.
pugi::xml_node firstBelow(const pugi::xml_node& node, std::string_view name) {
    pugi::xml_node found;
    forEachElement(node, [&](const pugi::xml_node& n, bool opens) {
        // Returning false after the first match stops the walk, so found keeps that first match.
        if (opens && localName(n) == name) found = n;
        return !found;
    });
    return found;
}

// Appended to each ListError raised while reading or writing a list.
constexpr std::string_view kNothingImported = " Az állományból semmi sem került átvételre.";

// The walk over one list: the reading state of the tag set, the plan it fills.
class Reader {
public:
    // onFile is held by reference, so the callable must outlive the Reader; planOf keeps it alive
    // for the whole walk.
    Reader(TagSet set, const std::function<bool(const std::string&)>& onFile) : set_(set), onFile_(onFile) {
        plan_.tagSet = set;
    }

    // The visitor always returns true, so only a thrown ListError stops the walk early.
    void walk(const pugi::xml_node& root) {
        forEachElement(root, [this](const pugi::xml_node& node, bool opens) {
            const std::string name(localName(node));
            if (set_ == TagSet::Hungarian)
                opens ? startHungarian(name, node) : endHungarian(name);
            else
                opens ? startEnglish(name, node) : endEnglish(name);
            return true;
        });
    }

    Plan take() { return std::move(plan_); }

private:
    // ---- the invoice in hand

    void openInvoice(const pugi::xml_node& node, std::string_view numberTag, std::string_view dateTag) {
        // Counts every invoice opened, including repeats and those on file, so a message gives the
        // invoice's position in the list.
        ++ordinal_;
        // inInvoice_ stays true until the invoice element closes, so an invoice inside another is
        // refused.
        if (inInvoice_)
            throw ListError("A lista " + std::to_string(ordinal_) + ". számlája egy másik számlán belül áll." +
                            std::string(kNothingImported));
        inInvoice_ = true;
        current_ = nullptr;
        lineOpen_ = false;
        // The number is the first element of that name anywhere below the invoice, with its line
        // breaks turned into spaces.
        const pugi::xml_node numberNode = firstBelow(node, numberTag);
        number_ = numberNode ? joinLines(ownText(numberNode), " ") : std::string();
        if (number_.empty())
            throw ListError("A lista " + std::to_string(ordinal_) + ". számlájának nincs számlaszáma (<" +
                            std::string(numberTag) + ">)." + std::string(kNothingImported));
        // Met before: in the table, or earlier in this list.
        if (auto it = added_.find(number_); it != added_.end()) {
            // A repeat in the list marks the first entry; current_ stays null, so the repeat's own
            // content is ignored.
            plan_.invoices[it->second].marked = true;
            return;
        }
        if (onFile_(number_)) {
            // A number listed several times and already on file enters plan_.onFile once; current_
            // stays null, so nothing of it is read.
            if (marked_.insert(number_).second) plan_.onFile.push_back(number_);
            return;
        }
        // The index is taken before push_back, so it is the index of the new entry.
        added_[number_] = plan_.invoices.size();
        plan_.invoices.push_back({number_, {}, {}, false});
        // The pointer into the vector stays valid, because the vector grows only here and this
        // line points it at the new entry.
        current_ = &plan_.invoices.back();
        // Each new header gets an exchange-rate field of 1.
        current_->header.set("arfolyam", 1, std::string(numberTag));
        current_->header.set("szamlaszam", number_, std::string(numberTag));
        issueDate_.reset();
        // A date that cannot be parsed throws here. With no date element, issueDate_ stays empty
        // and the invoice's first line throws in openLine.
        if (const pugi::xml_node dateNode = firstBelow(node, dateTag)) issueDate_ = date(dateNode, dateTag);
    }

    void closeInvoice() {
        inInvoice_ = false;
        current_ = nullptr;
        lineOpen_ = false;
    }

    // True only while an invoice being added is open; every header and line write is guarded by
    // it.
    bool newInvoice() const { return inInvoice_ && current_ != nullptr; }

    Row& header() { return current_->header; }
    Row& line() { return current_->lines.back(); }

    void openLine(std::string_view element) {
        // Each line carries the invoice's issue date, so a line cannot be made without one.
        if (!issueDate_)
            throw ListError("A(z) " + tables::quotedValue(number_) + " számla tétele nem keltezhető: a számlának nincs kiállítási dátuma." +
                            std::string(kNothingImported));
        current_->lines.emplace_back();
        line().set("szamlaszam", number_, std::string(element));
        line().set("sz_kelte", *issueDate_, std::string(element));
        lineOpen_ = true;
    }

    // ---- values

    [[noreturn]] void fail(std::string_view what, std::string_view element, std::string_view value) const {
        throw ListError("Hibás " + std::string(what) + " a(z) " + tables::quotedValue(number_) + " számlában: <" +
                        std::string(element) + "> értéke " + tables::quotedValue(value) + "." + std::string(kNothingImported));
    }

    double decimal(const pugi::xml_node& node, std::string_view element) const {
        const std::string text = ownText(node);
        double d = 0;
        if (!parseDecimal(text, d)) fail("összeg", element, text);
        return d;
    }
    int64_t whole(const pugi::xml_node& node, std::string_view element) const {
        // The parsed amount, rounded to a whole number by tables::roundHalfEven.
        return tables::roundHalfEven(decimal(node, element));
    }
    tables::Date date(const pugi::xml_node& node, std::string_view element) const {
        std::string text = ownText(node);
        // Dashes become dots before Date::parse, so the dashed date form is read too; a failure
        // message quotes the original text.
        std::string dotted = text;
        for (char& c : dotted)
            if (c == '-') c = '.';
        const auto d = tables::Date::parse(dotted);
        if (!d) fail("dátum", element, text);
        return *d;
    }
    static std::string text(const pugi::xml_node& node) { return joinLines(ownText(node), " "); }

    // ---- the Hungarian tag set

    void startHungarian(const std::string& name, const pugi::xml_node& node) {
        // The address accumulators restart with each invoice in this tag set.
        if (name == "szamla") {
            openInvoice(node, "szlasorszam", "szladatum");
            cim_.clear();
            eCim_.clear();
        }
        // The context flags are kept even for invoices that are skipped, so their closing elements
        // still clear them.
        if (name == "vevo") inBuyer_ = true;
        if (name == "szamlakibocsato") inIssuer_ = true;
        if (name == "afarovat") inVatRow_ = true;
        if (!newInvoice()) return;
        Row& h = header();
        // Uses the date already parsed in openInvoice, not this node's text.
        if (name == "szladatum") h.set("sz_kelte", *issueDate_, name);
        if (name == "nev" && inBuyer_) h.set("nev1", text(node), name);
        if (isHungarianAddressPart(name)) {
            // Each address part is appended with "|" and the field is written again, so parts "A"
            // then "B" leave "A|B|".
            if (inBuyer_) h.set("cim", cim_ += text(node) + "|", name);
            if (inIssuer_) h.set("e_cim", eCim_ += text(node) + "|", name);
        }
        if (name == "adoszam" && inBuyer_) h.set("adoszam", text(node), name);
        if (name == "nev" && inIssuer_) h.set("e_nev1", text(node), name);
        if (name == "adoszam" && inIssuer_) h.set("e_adoszam", text(node), name);
        if (name == "kibocsato_bankszla" && inIssuer_) h.set("bankszam", text(node), name);
        if (name == "teljdatum") h.set("teljesites", text(node), name);
        if (name == "fiz_hatarido") h.set("fiz_hatar", text(node), name);
        // Net, rate and VAT are remembered until bruttoar closes the row, so bruttoar must come
        // after them. Only rates 27, 18 and 5 are written; any other rate is left to the remainder
        // worked out at the invoice's end.
        if (inVatRow_) {
            if (name == "nettoar") net_ = whole(node, name);
            if (name == "adokulcs") rate_ = text(node);
            if (name == "adoertek") vat_ = whole(node, name);
            if (name == "bruttoar") {
                if (rate_ == "27") setPair(h, "alap27", "afa27", name);
                if (rate_ == "18") setPair(h, "alap18", "afa18", name);
                if (rate_ == "5") setPair(h, "alap5", "afa5", name);
                net_ = 0;
                vat_ = 0;
                rate_ = "AM";
                inVatRow_ = false;
            }
        }
        if (name == "bruttoarossz") h.set("vegosszeg", static_cast<long long>(whole(node, name)), name);
        // A line starts only when none is open; while one is open, the child elements fill it.
        if (name == "termek_szolgaltatas_tetelek" && !lineOpen_) openLine(name);
        else if (lineOpen_) {
            Row& l = line();
            if (name == "termeknev") l.set("megnevez", joinLines(ownText(node), "|"), name);
            if (name == "menny") l.set("mennyiseg", decimal(node, name), name);
            if (name == "mertekegys") l.set("m_egyseg", text(node), name);
            if (name == "nettoegysar") l.set("netto_ar", static_cast<long long>(whole(node, name)), name);
            if (name == "nettoar") l.set("netto_o", static_cast<long long>(whole(node, name)), name);
            if (name == "bruttoar") l.set("brutto_o", static_cast<long long>(whole(node, name)), name);
        }
    }

    void setPair(Row& h, const char* base, const char* vat, const std::string& element) {
        h.set(base, static_cast<long long>(net_), element);
        h.set(vat, static_cast<long long>(vat_), element);
    }

    static bool isHungarianAddressPart(std::string_view name) {
        return name == "iranyitoszam" || name == "telepules" || name == "kozterulet_neve" ||
               name == "kozterulet_jellege" || name == "hazszam";
    }

    void endHungarian(const std::string& name) {
        if (name == "vevo") inBuyer_ = false;
        if (name == "szamlakibocsato") inIssuer_ = false;
        if (name == "afarovat") inVatRow_ = false;
        // A line's VAT is gross minus net, a missing amount counting as 0: gross 1270 and net 1000
        // give 270.
        if (name == "termek_szolgaltatas_tetelek" && newInvoice() && lineOpen_) {
            Row& l = line();
            const auto amount = [&](const char* field) {
                const FieldValue* f = l.find(field);
                return f ? f->value.asInt() : 0;
            };
            l.set("afa_o", static_cast<long long>(amount("brutto_o") - amount("netto_o")), name);
            lineOpen_ = false;
        }
        // For example, gross 1500 with alap27 1000 and afa27 270 leaves 230, stored as afam_alap
        // with type "AM". An exact match writes neither field.
        if (name == "szamla") {
            if (newInvoice()) {
                // What the gross total holds beyond the three rates is the part without VAT.
                Row& h = header();
                const FieldValue* gross = h.find("vegosszeg");
                int64_t remainder = gross ? gross->value.asInt() : 0;
                for (const char* f : {"alap27", "afa27", "alap18", "afa18", "alap5", "afa5"})
                    if (const FieldValue* v = h.find(f)) remainder -= v->value.asInt();
                if (remainder != 0) {
                    h.set("afam_alap", static_cast<long long>(remainder), "bruttoarossz");
                    h.set("afam_tipus", "AM", "bruttoarossz");
                }
            }
            closeInvoice();
        }
    }

    // ---- the English tag set

    void startEnglish(const std::string& name, const pugi::xml_node& node) {
        // Unlike the Hungarian set, the address accumulators restart with each customerInfo and
        // supplierInfo block.
        if (name == "invoice") openInvoice(node, "invoiceNumber", "invoiceIssueDate");
        if (name == "customerInfo") {
            inBuyer_ = true;
            cim_.clear();
        }
        if (name == "supplierInfo") {
            inIssuer_ = true;
            eCim_.clear();
        }
        if (!newInvoice()) return;
        Row& h = header();
        if (name == "invoiceIssueDate") h.set("sz_kelte", *issueDate_, name);
        if (name == "customerName" && inBuyer_) h.set("nev1", text(node), name);
        if (isEnglishAddressPart(name)) {
            if (inBuyer_) cim_ += text(node) + "|";
            if (inIssuer_) eCim_ += text(node) + "|";
        }
        if (name == "supplierName" && inIssuer_) h.set("e_nev1", text(node), name);
        if (name == "taxpayerId" && inIssuer_) h.set("e_adoszam", text(node), name);
        if (name == "supplierBankAccountNumber" && inIssuer_) h.set("bankszam", text(node), name);
        if (name == "invoiceDeliveryDate") h.set("teljesites", text(node), name);
        if (name == "paymentDate") h.set("fiz_hatar", text(node), name);
        // The VAT summary is read only outside a line, so a line's "case" and amounts do not
        // replace it.
        if (!lineOpen_) {
            if (name == "case" || name == "vatPercentage") rate_ = text(node);
            if (name == "vatRateNetAmountHUF") {
                netText_ = decimal(node, name);
                netElement_ = name;
            }
            if (name == "vatRateVatAmountHUF") {
                const double vat = decimal(node, name);
                // A rate starting with '0' is read as a fraction: only 0.05, 0.18 and 0.27 are
                // written, and other such rates are dropped. Any other rate, such as a case code,
                // becomes the VAT type, and the net becomes its base.
                if (!rate_.empty() && rate_[0] == '0') {
                    const char* base = rate_ == "0.05" ? "alap5" : rate_ == "0.18" ? "alap18" : rate_ == "0.27" ? "alap27" : nullptr;
                    if (base) {
                        h.set(base, net(), netElement_);
                        // base + 4 skips "alap", so "alap27" gives "afa27".
                        h.set(std::string("afa") + (base + 4), vat, name);
                    }
                } else {
                    h.set("afam_tipus", rate_, name);
                    h.set("afam_alap", net(), netElement_);
                }
            }
            if (name == "invoiceGrossAmountHUF") h.set("vegosszeg", static_cast<long long>(whole(node, name)), name);
        }
        // Same line handling as the Hungarian set: while a line is open, its child elements fill
        // it.
        if (name == "line" && !lineOpen_) openLine(name);
        else if (lineOpen_) {
            Row& l = line();
            if (name == "lineDescription") l.set("megnevez", joinLines(ownText(node), "|"), name);
            if (name == "quantity") l.set("mennyiseg", decimal(node, name), name);
            if (name == "unitOfMeasure") l.set("m_egyseg", text(node), name);
            if (name == "unitPriceHUF") l.set("netto_ar", static_cast<long long>(whole(node, name)), name);
            if (name == "lineNetAmountHUF") l.set("netto_o", decimal(node, name), name);
            if (name == "case") l.set("afa", text(node), name);
            if (name == "lineGrossAmountNormalHUF") l.set("brutto_o", decimal(node, name), name);
            // A VAT exemption sets the line's VAT to 0.
            if (name == "vatExemption") l.set("afa_o", 0, name);
        }
    }

    // Null when no net amount has been read; it is written as a null field.
    tables::Value net() const { return netText_ ? tables::Value(*netText_) : tables::Value(); }

    static bool isEnglishAddressPart(std::string_view name) {
        return name == "postalCode" || name == "city" || name == "streetName" || name == "publicPlaceCategory" ||
               name == "number";
    }

    // The English address is written once, when its block closes, rather than after each part.
    void endEnglish(const std::string& name) {
        if (name == "customerInfo") {
            inBuyer_ = false;
            if (newInvoice()) header().set("cim", cim_, name);
        }
        if (name == "supplierInfo") {
            inIssuer_ = false;
            if (newInvoice()) header().set("e_cim", eCim_, name);
        }
        if (name == "line") lineOpen_ = false;
        if (name == "invoice") closeInvoice();
    }

    TagSet set_;
    const std::function<bool(const std::string&)>& onFile_;
    Plan plan_;
    std::map<std::string, size_t> added_;  // number -> index of plan_.invoices
    // Numbers already placed in plan_.onFile, so each is listed once.
    std::set<std::string> marked_;

    int ordinal_ = 0;
    bool inInvoice_ = false;
    NewInvoice* current_ = nullptr;  // the invoice in hand when it is new
    std::string number_;
    std::optional<tables::Date> issueDate_;
    bool lineOpen_ = false;
    bool inBuyer_ = false;
    bool inIssuer_ = false;
    bool inVatRow_ = false;
    std::string cim_, eCim_;
    // The VAT summary: kept from one element to the next, as the list gives them.
    int64_t net_ = 0;
    int64_t vat_ = 0;
    // The rate that stands until a VAT row or summary gives one.
    std::string rate_ = "AM";
    std::optional<double> netText_;
    std::string netElement_ = "vatRateNetAmountHUF";
};

// Hungarian when the root is szamlak or szamla, when a namespace declared on the root contains
// "/szamla", or when any szamla element lies below. Only then is an Invoices root read as English,
// so an Invoices root holding a szamla reads as Hungarian. Anything else is None.
TagSet tagSetOf(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    if (!root) return TagSet::None;
    bool hungarian = localName(root) == "szamlak" || localName(root) == "szamla";
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string_view an = a.name();
        if ((an == "xmlns" || an.starts_with("xmlns:")) && std::string_view(a.value()).find("/szamla") != std::string_view::npos)
            hungarian = true;
    }
    if (!hungarian && firstBelow(root, "szamla")) hungarian = true;
    if (hungarian) return TagSet::Hungarian;
    if (localName(root) == "Invoices") return TagSet::English;
    return TagSet::None;
}

// The line of a byte offset, for the message of a broken file.
int lineAt(std::string_view text, ptrdiff_t offset) {
    // Counts LF characters before the offset; an offset past the end counts the whole text.
    int line = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n') ++line;
    return line;
}

// What the parser found wrong, in the program's words.
std::string parseErrorText(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_out_of_memory: return "nincs elég memória a beolvasásához";
    case pugi::status_unrecognized_tag: return "felismerhetetlen jelölés a „<” után";
    case pugi::status_bad_pi: return "hibás feldolgozási utasítás (<?…?>)";
    case pugi::status_bad_comment: return "hibás megjegyzés (<!--…-->)";
    case pugi::status_bad_cdata: return "hibás CDATA szakasz";
    case pugi::status_bad_doctype: return "hibás dokumentumtípus-megadás (<!DOCTYPE…>)";
    case pugi::status_bad_pcdata: return "hibás szöveg két elem között";
    case pugi::status_bad_start_element: return "hibás nyitó elem";
    case pugi::status_bad_attribute: return "hibás attribútum";
    case pugi::status_bad_end_element: return "hibás záró elem";
    case pugi::status_end_element_mismatch: return "egy záró elem nem a nyitott elemet zárja le, vagy hiányzik";
    case pugi::status_no_document_element: return "nincs benne egyetlen elem sem";
    default: return "nem olvasható XML";
    }
}

// The signs of markup (element starts and attributes) a list may hold: each
// becomes a node or an attribute of the parsed tree, so their number bounds
// its memory whatever the file's size.
constexpr std::size_t kMarkupLimit = 2'000'000;

// Counts every '<' and '=', including those in text and comments, and checks the total before
// parsing so that an oversized tree is never built.
std::size_t markupCount(std::string_view xml) {
    return static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '<')) +
           static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '='));
}

[[noreturn]] void throwParseError(const std::string& file, const pugi::xml_parse_result& parsed, int line) {
    throw ListError("Az XML állomány" + (file.empty() ? std::string() : " (" + file + ")") + " hibás: " +
                    parseErrorText(parsed.status) + " (" + std::to_string(line) + ". sor)." +
                    std::string(kNothingImported));
}

[[noreturn]] void throwTooManyElements(const std::string& file) {
    throw ListError("Az XML állomány" + (file.empty() ? std::string() : " (" + file + ")") +
                    " túl sok elemet tartalmaz: a program legfeljebb " + std::to_string(kMarkupLimit) +
                    " elemet és attribútumot olvas be egy számlalistából." + std::string(kNothingImported));
}

}  // namespace

// An existing field keeps its place and takes the new value and element; a new field is appended.
void Row::set(const std::string& field, const tables::Value& value, const std::string& element) {
    for (FieldValue& f : fields)
        if (f.field == field) {
            f.value = value;
            f.element = element;
            return;
        }
    fields.push_back({field, value, element});
}

const FieldValue* Row::find(std::string_view field) const {
    for (const FieldValue& f : fields)
        if (f.field == field) return &f;
    return nullptr;
}

// Accepts an optional sign, digits, and an optional dot with more digits, needing at least one
// digit: "12.50", ".5" and "5." pass, while "1,5", "1e3" and "1 000" fail. out is left unchanged
// on failure.
bool parseDecimal(std::string_view text, double& out) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    size_t digits = 0, i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // The sign was stripped before, since from_chars does not accept '+'.
    if (digits == 0 || i != text.size()) return false;
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Beyond what an amount column can hold: not an amount.
    if (!std::isfinite(d) || std::fabs(d) >= 1e15) return false;
    out = negative ? -d : d;
    return true;
}

namespace {

// Without a known tag set, nothing is walked and an empty Plan comes back.
Plan planOf(const pugi::xml_document& doc, const std::function<bool(const std::string&)>& onFile) {
    const TagSet set = tagSetOf(doc);
    if (set == TagSet::None) return Plan{};
    Reader reader(set, onFile);
    reader.walk(doc);
    return reader.take();
}

}  // namespace

// Works from memory: the parse copies the buffer, and messages name no file.
Plan readList(std::string_view xml, const std::function<bool(const std::string&)>& onFile) {
    if (markupCount(xml) > kMarkupLimit) throwTooManyElements({});
    pugi::xml_document doc;
    // Without parse_eol, pugixml keeps CR characters in text, and joinLines turns each line break
    // into a separator.
    const unsigned options = (pugi::parse_default & ~pugi::parse_eol);
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
    if (!parsed) throwParseError({}, parsed, lineAt(xml, parsed.offset));
    return planOf(doc, onFile);
}

Result writePlan(const Plan& plan, tables::Table& headers, tables::Table& lines) {
    // Each field is written into a blank record; a conversion error names the invoice, the source
    // element and the field.
    const auto make = [](const tables::Table& table, const Row& row, const std::string& number) {
        tables::Record r = table.blankRecord();
        for (const FieldValue& f : row.fields) {
            try {
                if (f.value.isNull())
                    r.setNull(f.field);
                else
                    r.set(f.field, f.value);
            } catch (const std::exception& e) {
                throw ListError("A(z) " + tables::quotedValue(number) + " számla <" + f.element + "> értéke nem írható a(z) " +
                                f.field + " mezőbe: " + e.what() + "." + std::string(kNothingImported));
            }
        }
        return r;
    };
    std::vector<tables::Record> newHeaders, newLines;
    // All records are built before any lock is taken, so a conversion error leaves both tables as
    // they were.
    for (const NewInvoice& inv : plan.invoices) {
        tables::Record h = make(headers, inv.header, inv.number);
        // A new invoice that appears again in the list is written already marked.
        if (inv.marked) h.set("konyvelt", true);
        newHeaders.push_back(std::move(h));
        for (const Row& l : inv.lines) newLines.push_back(make(lines, l, inv.number));
    }
    Result result;
    // Both locks are held until the end, headers first, then lines.
    tables::Table::WriteLock headerLock(headers);
    tables::Table::WriteLock lineLock(lines);
    // The rows to mark, found again under the lock.
    std::vector<uint32_t> marks;
    if (!plan.onFile.empty()) {
        const int number = headers.requireField("szamlaszam");
        std::set<std::string> wanted(plan.onFile.begin(), plan.onFile.end());
        // Each number on file marks only the first undeleted row that carries it; it is then taken
        // out of the wanted set.
        for (uint32_t r = 0; r < headers.recordCount(); ++r) {
            if (headers.isDeleted(r)) continue;
            auto it = wanted.find(headers.getText(r, number));
            if (it == wanted.end()) continue;
            marks.push_back(r);
            wanted.erase(it);
        }
    }
    // The lines first, the headers after them in one batch, the marks last:
    // a header is the sign that its invoice is whole, so an import stopped
    // at any point never leaves a header without its lines.  Lines of an
    // invoice added now that are already in the table have no header: an
    // earlier import stopped before its headers left them, and they give way
    // to the lines written with the header.
    if (!plan.invoices.empty()) {
        std::set<std::string> adding;
        for (const NewInvoice& inv : plan.invoices) adding.insert(inv.number);
        lines.refresh();
        const int lineNumber = lines.requireField("szamlaszam");
        for (uint32_t r = 0; r < lines.recordCount(); ++r)
            if (!lines.isDeleted(r) && adding.count(lines.getText(r, lineNumber))) lines.remove(r);
    }
    if (!newLines.empty()) lines.appendBatch(newLines);
    if (!newHeaders.empty()) headers.appendBatch(newHeaders);
    if (!marks.empty()) {
        // The marks made durable together: a mark that a power cut takes is
        // set again by the next import of the list or posting run.
        tables::SyncGroup group{&headers};
        for (uint32_t r : marks) {
            tables::Record rec = headers.record(r);
            rec.set("konyvelt", true);
            headers.update(r, rec);
        }
        group.commit();
    }
    // The mark count is the on-file rows found plus the new invoices marked: 2 found and 1 repeat
    // give 3.
    result.added = static_cast<int>(newHeaders.size());
    result.lines = static_cast<int>(newLines.size());
    result.marked = static_cast<int>(marks.size());
    for (const NewInvoice& inv : plan.invoices) result.marked += inv.marked;
    return result;
}

Result importList(const std::filesystem::path& file, tables::Table& headers, tables::Table& lines) {
    // One buffer, bounded before it is filled, parsed in place: the file's
    // bytes are held once, beside the parsed tree.
    std::string xml;
    const platform::InputOpen read = platform::readInput(file, kListSizeLimit, xml);
    // A missing file has its own message; any other refusal is worded by platform::inputRefusal
    // with the size limit.
    if (read.status == platform::InputOpen::Status::Missing) throw ListError(std::string(kMissingFile));
    if (!read.ok())
        throw ListError(platform::inputRefusal(read, file, kListSizeLimit, "Az XML állomány") +
                        std::string(kNothingImported));
    if (markupCount(xml) > kMarkupLimit) throwTooManyElements(file.string());

    pugi::xml_document doc;
    // As in readList, line breaks are kept as they are in the file.
    const unsigned options = (pugi::parse_default & ~pugi::parse_eol);
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(xml.data(), xml.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        // The buffer was changed by the parse: the line is counted in the file.
        std::string again;
        platform::readInput(file, kListSizeLimit, again);
        throwParseError(file.string(), parsed, lineAt(again, parsed.offset));
    }

    // The numbers on file are read before the locks; writePlan finds their rows again under the
    // lock.
    headers.refresh();
    const int number = headers.requireField("szamlaszam");
    std::set<std::string> onFile;
    for (uint32_t r = 0; r < headers.recordCount(); ++r)
        if (!headers.isDeleted(r)) onFile.insert(headers.getText(r, number));
    const Plan plan = planOf(doc, [&](const std::string& n) { return onFile.count(n) > 0; });
    // A well-formed file whose tag set is not recognised is refused before anything is written.
    if (plan.tagSet == TagSet::None) throw ListError(std::string(kNotAList));
    return writePlan(plan, headers, lines);
}

}  // namespace invoice_list
