// The partners screen (Panel_partner); see partners.h.
#include "company/partners.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "company/partner_logic.h"
#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "tables/schema.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

// The edits of the single fields: edit, caption, field.
struct FieldEdit {
    // A pointer to member lets one table drive the creation, the save and the refill of these six
    // edits, together with their partner.dbf field names.
    QLineEdit* company::PartnerPanel::*edit;
    const char* caption;
    const char* field;
};
// This order fixes the row order, the tab order and the object names Edit23 to Edit28. Edit24
// (adoszam) is singled out by comparing member pointers at construction and at save.
const FieldEdit kFieldEdits[] = {
    {&company::PartnerPanel::Edit23, "Adójel", "adojel"},
    {&company::PartnerPanel::Edit24, "Adószám", "adoszam"},
    {&company::PartnerPanel::Edit25, "Telefon", "telefon"},
    {&company::PartnerPanel::Edit26, "E-mail", "e_mail"},
    {&company::PartnerPanel::Edit27, "Bankszámla", "bankszam"},
    {&company::PartnerPanel::Edit28, "Árbevétel számlaszáma", "szamlaszam"},
};

const QString kWrongTaxNumber = QStringLiteral("Hibás adószam");
const QString kNamedOnJournal = QStringLiteral(" A partnerre könyvelve van, nem törölhető");
const QString kNoPartner = QStringLiteral("Nincs kiválasztott partner: új partnert az „Új” gombbal vehet fel.");

// QString::toStdString gives UTF-8 text for the table layer.
std::string str(const QString& s) { return s.toStdString(); }

// The width of a partner.dbf field, so that an edit never takes more than it stores.
int fieldWidth(std::string_view field) {
    // Field names are matched case-insensitively. An unknown field gives 32767, QLineEdit's
    // default maximum, so no tighter limit is set.
    for (const tables::FieldDef& f : tables::layout::partnerFields())
        if (QString::fromStdString(f.name).compare(QString::fromUtf8(field.data(), field.size()), Qt::CaseInsensitive) == 0)
            return f.length;
    return 32767;
}

using panel_widgets::newButton;
using panel_widgets::newEdit;
using panel_widgets::newLabel;

}  // namespace

namespace company {

// Builds the search edit and grid, the captioned rows of edits, the KATA box and three buttons.
// Every widget is also pushed onto order, so the tab chain follows the layout. Scrolling Table3
// refills the edits.
PartnerPanel::PartnerPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_partner"));
    auto* outer = new QVBoxLayout(this);

    const panel_widgets::SearchedGrid searched =
        panel_widgets::addSearchedGrid(this, outer, QStringLiteral("Edit11"), QStringLiteral("DBGrid2"));
    Edit11 = searched.search;
    DBGrid2 = searched.grid;

    // The data edits: a caption, then one or more edits in a row.
    auto* form = new QGridLayout;
    int row = 0;
    std::vector<QWidget*> order{Edit11, DBGrid2};
    // Each row gets a caption label in column 0 (newLabel is given the first edit) and its edits
    // side by side in column 1. Each edit's stretch factor is 1 unless one is given.
    auto addRow = [&](const QString& caption, const std::vector<QLineEdit*>& edits, const std::vector<int>& stretch = {}) {
        form->addWidget(newLabel(this, caption, edits.front()), row, 0);
        auto* line = new QHBoxLayout;
        for (size_t i = 0; i < edits.size(); ++i) {
            line->addWidget(edits[i], i < stretch.size() ? stretch[i] : 1);
            order.push_back(edits[i]);
        }
        form->addLayout(line, row, 1);
        ++row;
    };
    Edit12 = newEdit(this, QStringLiteral("Edit12"));
    Edit13 = newEdit(this, QStringLiteral("Edit13"));
    // A longer first line is taken and cut to 40 characters at the save.
    Edit13->setMaxLength(fieldWidth("nev") - partners::kFirstLineLength);
    addRow(QStringLiteral("Partner neve"), {Edit12});
    addRow(QString(), {Edit13});
    QLineEdit** address[] = {&Edit14, &Edit15, &Edit16, &Edit17, &Edit18, &Edit19, &Edit20, &Edit21, &Edit22};
    // The nine address edits are named Edit14 to Edit22 and stored through the pointer array in
    // cim's part order.
    for (int i = 0; i < partners::kAddressParts; ++i) *address[i] = newEdit(this, QStringLiteral("Edit%1").arg(14 + i));
    addRow(QStringLiteral("Irsz/város/ker."), {Edit14, Edit15, Edit16}, {1, 4, 1});
    addRow(QStringLiteral("Közterület neve/jellege"), {Edit17, Edit18}, {4, 2});
    addRow(QStringLiteral("Házszám/épület/emelet/ajtó"), {Edit19, Edit20, Edit21, Edit22});
    for (int i = 0; const FieldEdit& f : kFieldEdits) {
        // The member and e are set together; i numbers the object names from Edit23.
        QLineEdit* e = this->*f.edit = newEdit(this, QStringLiteral("Edit%1").arg(23 + i++));
        // The tax number is stored without the blanks around it, which may be typed.
        if (f.edit != &PartnerPanel::Edit24) e->setMaxLength(fieldWidth(f.field));
        addRow(QString::fromUtf8(f.caption), {e});
    }
    CheckBox_kata = new QCheckBox(QStringLiteral("KATA"), this);
    CheckBox_kata->setObjectName(QStringLiteral("CheckBox_kata"));
    form->addWidget(CheckBox_kata, row++, 1);
    order.push_back(CheckBox_kata);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    Button7 = newButton(this, QStringLiteral("Új"), QStringLiteral("Button7"));
    Button8 = newButton(this, QStringLiteral("Rögzítés"), QStringLiteral("Button8"));
    Button9 = newButton(this, QStringLiteral("Törlés"), QStringLiteral("Button9"));
    for (QPushButton* b : {Button7, Button8, Button9}) {
        buttons->addWidget(b);
        order.push_back(b);
    }
    buttons->addStretch();
    outer->addLayout(buttons);

    // Each widget tabs to the one pushed after it, from the search edit to the last button.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(Edit11, &QLineEdit::textChanged, this, &PartnerPanel::Edit11Change);
    connect(Button7, &QPushButton::clicked, this, &PartnerPanel::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &PartnerPanel::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &PartnerPanel::Button9Click);
    connect(&ws_.Table3, &TableComponent::scrolled, this, &PartnerPanel::Table3AfterScroll);
}

std::array<QLineEdit*, 9> PartnerPanel::addressEdits() const {
    // The array follows cim's part order and is used by both the save and the scroll handler. The
    // assertion ties its size to kAddressParts.
    static_assert(partners::kAddressParts == 9);
    return {Edit14, Edit15, Edit16, Edit17, Edit18, Edit19, Edit20, Edit21, Edit22};
}

void PartnerPanel::showWithGrid() {
    DBGrid2->bind(&ws_.Table3, ws_.partner_grid_columns);
    show();
}

void PartnerPanel::Partnerek1Click() {
    // The menu has hidden every work panel; a direct call must not find another one open.
    DBGrid2->bind(&ws_.Table3, ws_.partner_grid_columns);
    ws_.showOnly(this);
    Edit11->setFocus();
}

void PartnerPanel::Edit11Change() {
    // The search runs only while the partners table is open. Blanks around the typed text are
    // dropped before searchByPrefix looks for it in nev.
    if (!ws_.Table3.isOpen()) return;
    const QString wanted = partners::withoutBlanks(Edit11->text());
    // No match: the current partner stays.
    searchByPrefix(ws_.mainWindow(), DBGrid2, ws_.Table3, "nev", tables::Value(str(wanted)));
}

void PartnerPanel::Button7Click() {
    try {
        tables::Table& t = ws_.Table3.table();
        // Held from reading the codes to the append, so that another
        // workstation cannot take the same code meanwhile.
        tables::Table::WriteLock lock(t);
        // Refreshing inside the lock makes nextPartnerCode see records that were appended
        // elsewhere before the lock was taken. The lock is held until this block ends, after the
        // append.
        t.refresh();
        tables::Record r = t.blankRecord();
        // The code is computed over the physical order whatever the
        // component's order is, so the component keeps its `nev` order.
        r.set("partnerkod", static_cast<long long>(partners::nextPartnerCode(t)));
        // The new, empty partner becomes current: the scroll handler empties the edits.
        ws_.Table3.append(r);
    } catch (const std::exception& e) {
        // On failure the error is shown and focus is left where it was.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    // Typing goes into the new partner, and Enter does not add another one.
    if (Edit12->isVisible()) Edit12->setFocus();
}

void PartnerPanel::Button8Click() {
    TableComponent& partnersTable = ws_.Table3;
    // The tax number is checked trimmed, and only when it is not empty, before the current record
    // is looked at; an empty one passes.
    const QString taxNumber = partners::withoutBlanks(Edit24->text());
    if (!taxNumber.isEmpty() && adoszam(taxNumber) != partners::kValid) {
        platform::dialogs::message(ws_.mainWindow(), kWrongTaxNumber + "\n" + partners::taxNumberProblem(taxNumber));
        return;
    }
    if (!partnersTable.hasRecord()) {
        platform::dialogs::message(ws_.mainWindow(), kNoPartner);
        return;
    }
    try {
        tables::Record r = partnersTable.table().record(partnersTable.recno());
        r.set("nev", str(partners::storedName(Edit12->text(), Edit13->text())));
        partners::AddressParts parts;
        const std::array<QLineEdit*, 9> address = addressEdits();
        for (size_t i = 0; i < address.size(); ++i) parts[i] = address[i]->text();
        r.set("cim", str(partners::joinAddress(parts)));
        for (const FieldEdit& f : kFieldEdits)
            r.set(f.field, str(f.edit == &PartnerPanel::Edit24 ? taxNumber : (this->*f.edit)->text()));
        r.set("kata", CheckBox_kata->isChecked() ? "I" : "N");
        partnersTable.update(r);
    } catch (const std::exception& e) {
        // Nothing was written; the edits keep what was typed.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    // When a posting is choosing a partner, a successful save hides the panel and calls whichever
    // of the two posting callbacks are set.
    if (ws_.mode == modes::kChoosePartner) {  // the posting waits for its partner
        hide();
        if (ws_.back_to_posting) ws_.back_to_posting();
        // The partner just saved is the one chosen.
        if (ws_.clear_posting_partner_search) ws_.clear_posting_partner_search();
    }
}

void PartnerPanel::Button9Click() {
    TableComponent& partnersTable = ws_.Table3;
    TableComponent& journal = ws_.Table1;
    // Without a current partner, nothing happens.
    if (!partnersTable.hasRecord()) return;
    const tables::Value code = partnersTable.get("partnerkod");
    // A partner without a code counts as named on no journal line.
    const std::optional<int64_t> partnerCode = code.isNull() ? std::nullopt : std::optional<int64_t>(code.asInt());
    try {
        bool named = false;
        const auto journalFile = ws_.companyFile(QString::fromUtf8(tables::layout::kJournal.data()));
        // If the component has the journal open, it is refreshed and searched. Otherwise the
        // journal is read read-only from its file. When neither is possible, named stays false and
        // deletion is offered.
        if (journal.isOpen()) {
            journal.refresh();  // lines that another workstation posted meanwhile
            named = partners::namedOnJournal(journal.table(), partnerCode);
        } else if (tables::resolvePath(journalFile)) {
            auto readOnly = tables::Table::open(journalFile, tables::OpenMode::ReadOnly);
            named = partners::namedOnJournal(*readOnly, partnerCode);
        }
        if (named) {
            platform::dialogs::message(ws_.mainWindow(), kNamedOnJournal);
            return;
        }
        if (platform::dialogs::confirm(ws_.mainWindow(), QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"),
                                       platform::dialogs::Icon::Question)) {
            // The partner is removed only after the journal check and the user's confirmation. The
            // refresh that follows makes the component show the table as it now is.
            partnersTable.removeCurrent();
            partnersTable.refresh();
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

void PartnerPanel::Table3AfterScroll() {
    TableComponent& partnersTable = ws_.Table3;
    // Without an open table or a current record, every edit is emptied and KATA is cleared. KATA
    // is checked only for exactly "I".
    const bool any = partnersTable.isOpen() && partnersTable.hasRecord();
    const QString nev = any ? partnersTable.text("nev") : QString();
    const partners::NameLines name = partners::splitName(nev);
    Edit12->setText(name.firstLine);
    Edit13->setText(name.continuation);
    const partners::AddressParts parts = partners::splitAddress(any ? partnersTable.text("cim") : QString());
    const std::array<QLineEdit*, 9> address = addressEdits();
    for (size_t i = 0; i < address.size(); ++i) address[i]->setText(parts[i]);
    for (const FieldEdit& f : kFieldEdits) (this->*f.edit)->setText(any ? partnersTable.text(f.field) : QString());
    CheckBox_kata->setChecked(any && partnersTable.text("kata") == QStringLiteral("I"));
    // The settlement callback gets the one-line name, or an empty string when there is no partner.
    if (ws_.settlement_partner_moved) ws_.settlement_partner_moved(any ? partners::nameAsOneLine(nev) : QString());
    // Without a current partner neither the journal's filter nor the posting changes.
    if (!any) return;
    try {
        // In partner-choosing mode the journal shows only this partner's unsettled lines. A
        // failure there is reported, and the posting callback below still runs.
        if (ws_.mode == modes::kChoosePartner)
            ws_.Table1.setFilter(str(partners::openItemsFilter(partnersTable.get("partnerkod").asInt())));
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    // In posting mode the posting gets the code as text and nev with its 40-character padding.
    if (ws_.mode == modes::kPosting && ws_.posting_partner_moved)
        ws_.posting_partner_moved(partnersTable.text("partnerkod"), nev);
}

void PartnerPanel::Button32Click() {
    // The mode stays kNewPartner from panelki, through the append's scroll handler and
    // showWithGrid; after that the remembered mode is put back.
    const QString remembered = ws_.mode;
    ws_.mode = modes::kNewPartner;  // panelki keeps the posting's trailing head line
    ws_.panelki();
    Button7Click();
    showWithGrid();
    ws_.mode = remembered;
    Edit12->setFocus();
}

// A thin wrapper: it returns 0 for valid, 1 for empty and 3 for invalid, as in
// partners::TaxNumberCheck.
int PartnerPanel::adoszam(const QString& taxNumber) { return partners::checkTaxNumber(taxNumber); }

// Forwards to partners::addressFromText; for example, "9999 Aaa Bbb" becomes "9999|Aaa|Bbb".
QString PartnerPanel::cim_osszerak(const QString& address) { return partners::addressFromText(address); }

}  // namespace company
