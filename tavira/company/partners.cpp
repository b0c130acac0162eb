// The partners screen (Panel_partner): the partner list with its search, a
// new partner with the next free code, saving and deleting a partner.  The
// partner component's scroll handler also serves the settlement and the
// posting screen.  The rules are in partner_logic.
//
// Widgets of the panel, in tab order:
//   Edit11         "Keresés" (search in nev)
//   DBGrid2        the partner grid on Table3
//   Edit12, Edit13 "Partner neve": first line, continuation
//   Edit14..Edit16 "Irsz/város/ker.": postcode, town, district
//   Edit17, Edit18 "Közterület neve/jellege": street name, street kind
//   Edit19..Edit22 "Házszám/épület/emelet/ajtó": house number, building, floor, door
//   Edit23 "Adójel", Edit24 "Adószám", Edit25 "Telefon", Edit26 "E-mail",
//   Edit27 "Bankszámla", Edit28 "Árbevétel számlaszáma"
//   CheckBox_kata  "KATA"
//   Button7 "Új", Button8 "Rögzítés", Button9 "Törlés"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "partner_logic.h"
#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "workspace/panel_widgets.h"
#include "tavira1.h"

namespace {

const QString kPartnerPanel = QStringLiteral("Panel_partner");
const QString kPostingPanel = QStringLiteral("Panel_konyveles");
const QString kSearch = QStringLiteral("Edit11");
const QString kGrid = QStringLiteral("DBGrid2");
const QString kFirstLine = QStringLiteral("Edit12");
const QString kContinuation = QStringLiteral("Edit13");
const QString kAddressFirst = QStringLiteral("Edit14");  // Edit14 .. Edit22: the nine address parts
const QString kKata = QStringLiteral("CheckBox_kata");
const QString kSettlementPartner = QStringLiteral("Edit30");  // on Panel_osszevez

// The edits of the single fields: edit, caption, field.
struct FieldEdit {
    const char* edit;
    const char* caption;
    const char* field;
};
const FieldEdit kFieldEdits[] = {
    {"Edit23", "Adójel", "adojel"},     {"Edit24", "Adószám", "adoszam"},       {"Edit25", "Telefon", "telefon"},
    {"Edit26", "E-mail", "e_mail"},     {"Edit27", "Bankszámla", "bankszam"},   {"Edit28", "Árbevétel számlaszáma", "szamlaszam"},
};
const QString kTaxNumberEdit = QStringLiteral("Edit24");

const QString kWrongTaxNumber = QStringLiteral("Hibás adószam");
const QString kNamedOnJournal = QStringLiteral(" A partnerre könyvelve van, nem törölhető");
const QString kNoPartner = QStringLiteral("Nincs kiválasztott partner: új partnert az „Új” gombbal vehet fel.");

std::string str(const QString& s) { return s.toStdString(); }

QString addressEditName(int part) { return QStringLiteral("Edit%1").arg(14 + part); }

QLineEdit* lineEdit(const TForm2& f, const QString& name) { return f.findChild<QLineEdit*>(name); }

// The width of a partner.dbf field, so that an edit never takes more than it stores.
int fieldWidth(std::string_view field) {
    for (const tables::FieldDef& f : tables::layout::partnerFields())
        if (QString::fromStdString(f.name).compare(QString::fromUtf8(field.data(), field.size()), Qt::CaseInsensitive) == 0)
            return f.length;
    return 32767;
}

using panel_widgets::newButton;
using panel_widgets::newEdit;
using panel_widgets::newLabel;

}  // namespace

void TForm2::buildPartnerPanel() {
    QWidget* p = panel(kPartnerPanel);
    auto* outer = new QVBoxLayout(p);

    auto [search, grid] = panel_widgets::addSearchedGrid(p, outer, kSearch, kGrid);

    // The data edits: a caption, then one or more edits in a row.
    auto* form = new QGridLayout;
    int row = 0;
    std::vector<QWidget*> order{search, grid};
    auto addRow = [&](const QString& caption, const std::vector<QLineEdit*>& edits, const std::vector<int>& stretch = {}) {
        form->addWidget(newLabel(p, caption, edits.front()), row, 0);
        auto* line = new QHBoxLayout;
        for (size_t i = 0; i < edits.size(); ++i) {
            line->addWidget(edits[i], i < stretch.size() ? stretch[i] : 1);
            order.push_back(edits[i]);
        }
        form->addLayout(line, row, 1);
        ++row;
    };
    QLineEdit* firstLine = newEdit(p, kFirstLine);
    QLineEdit* continuation = newEdit(p, kContinuation);
    // A longer first line is taken and cut to 40 characters at the save.
    continuation->setMaxLength(fieldWidth("nev") - partners::kFirstLineLength);
    addRow(QStringLiteral("Partner neve"), {firstLine});
    addRow(QString(), {continuation});
    std::vector<QLineEdit*> address;
    for (int i = 0; i < partners::kAddressParts; ++i) address.push_back(newEdit(p, addressEditName(i)));
    addRow(QStringLiteral("Irsz/város/ker."), {address[0], address[1], address[2]}, {1, 4, 1});
    addRow(QStringLiteral("Közterület neve/jellege"), {address[3], address[4]}, {4, 2});
    addRow(QStringLiteral("Házszám/épület/emelet/ajtó"), {address[5], address[6], address[7], address[8]});
    for (const FieldEdit& f : kFieldEdits) {
        QLineEdit* e = newEdit(p, QString::fromUtf8(f.edit));
        // The tax number is stored without the blanks around it, which may be typed.
        if (QString::fromUtf8(f.edit) != kTaxNumberEdit) e->setMaxLength(fieldWidth(f.field));
        addRow(QString::fromUtf8(f.caption), {e});
    }
    auto* kata = new QCheckBox(QStringLiteral("KATA"), p);
    kata->setObjectName(kKata);
    form->addWidget(kata, row++, 1);
    order.push_back(kata);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = newButton(p, QStringLiteral("Új"), QStringLiteral("Button7"));
    QPushButton* save = newButton(p, QStringLiteral("Rögzítés"), QStringLiteral("Button8"));
    QPushButton* remove = newButton(p, QStringLiteral("Törlés"), QStringLiteral("Button9"));
    for (QPushButton* b : {add, save, remove}) {
        buttons->addWidget(b);
        order.push_back(b);
    }
    buttons->addStretch();
    outer->addLayout(buttons);

    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(search, &QLineEdit::textChanged, this, &TForm2::Edit11Change);
    connect(add, &QPushButton::clicked, this, &TForm2::Button7Click);
    connect(save, &QPushButton::clicked, this, &TForm2::Button8Click);
    connect(remove, &QPushButton::clicked, this, &TForm2::Button9Click);
    connect(&Table3, &TableComponent::scrolled, this, &TForm2::Table3AfterScroll);
}

// Shows the partner screen with its grid on the partner component.
static void showPartnerPanel(TForm2& f) {
    f.findChild<DbGrid*>(kGrid)->bind(&f.Table3, f.partner_grid_columns);
    f.panel(kPartnerPanel)->show();
}

void TForm2::Partnerek1Click() {
    // The menu has hidden every work panel; a direct call must not find another one open.
    for (QWidget* p : panels()) p->hide();
    showPartnerPanel(*this);
    lineEdit(*this, kSearch)->setFocus();
}

void TForm2::Edit11Change() {
    if (!Table3.isOpen()) return;
    const QString wanted = partners::withoutBlanks(lineEdit(*this, kSearch)->text());
    // No match: the current partner stays.
    searchByPrefix(this, findChild<DbGrid*>(kGrid), Table3, "nev", tables::Value(str(wanted)));
}

void TForm2::Button7Click() {
    try {
        tables::Table& t = Table3.table();
        // Held from reading the codes to the append, so that another
        // workstation cannot take the same code meanwhile.
        tables::Table::WriteLock lock(t);
        t.refresh();
        tables::Record r = t.blankRecord();
        // The code is computed over the physical order whatever the
        // component's order is, so the component keeps its `nev` order.
        r.set("partnerkod", static_cast<long long>(partners::nextPartnerCode(t)));
        // The new, empty partner becomes current: the scroll handler empties the edits.
        Table3.append(r);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    // Typing goes into the new partner, and Enter does not add another one.
    if (QLineEdit* first = lineEdit(*this, kFirstLine); first && first->isVisible()) first->setFocus();
}

void TForm2::Button8Click() {
    const QString taxNumber = partners::withoutBlanks(lineEdit(*this, kTaxNumberEdit)->text());
    if (!taxNumber.isEmpty() && adoszam(taxNumber) != partners::kValid) {
        platform::dialogs::message(this, kWrongTaxNumber + "\n" + partners::taxNumberProblem(taxNumber));
        return;
    }
    if (!Table3.hasRecord()) {
        platform::dialogs::message(this, kNoPartner);
        return;
    }
    try {
        tables::Record r = Table3.table().record(Table3.recno());
        r.set("nev", str(partners::storedName(lineEdit(*this, kFirstLine)->text(), lineEdit(*this, kContinuation)->text())));
        partners::AddressParts parts;
        for (int i = 0; i < partners::kAddressParts; ++i)
            parts[static_cast<size_t>(i)] = lineEdit(*this, addressEditName(i))->text();
        r.set("cim", str(partners::joinAddress(parts)));
        for (const FieldEdit& f : kFieldEdits) {
            const QString value = lineEdit(*this, QString::fromUtf8(f.edit))->text();
            r.set(f.field, str(QString::fromUtf8(f.edit) == kTaxNumberEdit ? taxNumber : value));
        }
        r.set("kata", findChild<QCheckBox*>(kKata)->isChecked() ? "I" : "N");
        Table3.update(r);
    } catch (const std::exception& e) {
        // Nothing was written; the edits keep what was typed.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    if (mode == modes::kChoosePartner) {  // the posting waits for its partner
        panel(kPartnerPanel)->hide();
        panel(kPostingPanel)->show();
        clearPartnerSearch();  // the partner just saved is the one chosen
    }
}

void TForm2::Button9Click() {
    if (!Table3.hasRecord()) return;
    const tables::Value code = Table3.get("partnerkod");
    const std::optional<int64_t> partnerCode = code.isNull() ? std::nullopt : std::optional<int64_t>(code.asInt());
    try {
        bool named = false;
        if (Table1.isOpen()) {
            Table1.refresh();  // lines that another workstation posted meanwhile
            named = partners::namedOnJournal(Table1.table(), partnerCode);
        } else if (tables::resolvePath(companyFile(QString::fromUtf8(tables::layout::kJournal.data())))) {
            auto journal = tables::Table::open(companyFile(QString::fromUtf8(tables::layout::kJournal.data())),
                                               tables::OpenMode::ReadOnly);
            named = partners::namedOnJournal(*journal, partnerCode);
        }
        if (named) {
            platform::dialogs::message(this, kNamedOnJournal);
            return;
        }
        if (platform::dialogs::confirm(this, QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"),
                                       platform::dialogs::Icon::Question)) {
            Table3.removeCurrent();
            Table3.refresh();
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

void TForm2::Table3AfterScroll() {
    const bool any = Table3.isOpen() && Table3.hasRecord();
    const QString nev = any ? Table3.text("nev") : QString();
    const partners::NameLines name = partners::splitName(nev);
    if (QLineEdit* e = lineEdit(*this, kFirstLine)) {
        e->setText(name.firstLine);
        lineEdit(*this, kContinuation)->setText(name.continuation);
        const partners::AddressParts parts = partners::splitAddress(any ? Table3.text("cim") : QString());
        for (int i = 0; i < partners::kAddressParts; ++i)
            lineEdit(*this, addressEditName(i))->setText(parts[static_cast<size_t>(i)]);
        for (const FieldEdit& f : kFieldEdits)
            lineEdit(*this, QString::fromUtf8(f.edit))->setText(any ? Table3.text(f.field) : QString());
        findChild<QCheckBox*>(kKata)->setChecked(any && Table3.text("kata") == QStringLiteral("I"));
    }
    if (QLineEdit* settlement = lineEdit(*this, kSettlementPartner)) settlement->setText(any ? partners::nameAsOneLine(nev) : QString());
    // Without a current partner neither the journal's filter nor the posting changes.
    if (!any) return;
    try {
        if (mode == modes::kChoosePartner) Table1.setFilter(str(partners::openItemsFilter(Table3.get("partnerkod").asInt())));
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    if (mode == modes::kPosting) {
        const size_t line = static_cast<size_t>(std::max(current_line, 0));
        if (posting_lines.size() <= line) posting_lines.resize(line + 1);
        posting_lines[line][posting::partner_code] = Table3.text("partnerkod");
        posting_lines[line][posting::partner_name] = nev;
    }
}

void TForm2::Button32Click() {
    const QString remembered = mode;
    mode = modes::kNewPartner;  // panelki keeps the posting's trailing head line
    panelki();
    Button7Click();
    showPartnerPanel(*this);
    mode = remembered;
    lineEdit(*this, kFirstLine)->setFocus();
}

int TForm2::adoszam(const QString& taxNumber) { return partners::checkTaxNumber(taxNumber); }

QString TForm2::cim_osszerak(const QString& address) { return partners::addressFromText(address); }
