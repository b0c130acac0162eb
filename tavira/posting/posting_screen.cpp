// The posting screen (Panel_konyveles) and its buffer: the head (bank or cash
// side) and the items of one document, mirrored into posting_lines as they
// are typed.  The amount rules are in posting_logic; the record that turns the
// buffer into journal lines is in posting_record.cpp.
//
// Widgets of the panel, in tab order:
//   Edit77        "Előzmény"            Edit66, Edit67 (read-only): month, next posting number
//   Label15/Edit8 "Keresés"             DBGrid1 (partners or open items), Label99
//   GroupBox1 "BANK/PÉNZTÁR":  Edit1, DateTimePicker2..4, DBLookupCombo1, Edit3,
//                              Button42 (side, with Label_mozgas), Edit2
//   GroupBox2 "VEVŐ/SZÁLLÍTÓ": Label20, ScrollBar1, DBLookupCombo2, Edit4, Edit6,
//                              Edit7, ComboBox3, CheckBox22, CheckBox1, Edit5,
//                              Button3, Button4
//   Button1 "Rögzít", Button2 "Befejezés", Button44 "Eldob", CheckBox18, CheckBox19
//   GroupBox3 "Összevezetés", GroupBox4 "Munkaszám", GroupBox5 "5-ös 8-as átvezetés"
//   (the posting record's groups; hidden while a posting is entered)
//
// The account boxes are editable combo boxes over the chart (Table2): the
// list reads "number name", the edit holds the account number, which is the
// box's value.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs.h"
#include "platform/qt_texts.h"
#include "platform/quoted_text.h"
#include "posting/posting_logic.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "tables/schema.h"
#include "books/journal.h"
#include "tavira1.h"

namespace {

namespace layout = tables::layout;

const QString kPanel = QStringLiteral("Panel_konyveles");
const QString kDateFormat = QStringLiteral("yyyy.MM.dd.");
const QString kDebit = QStringLiteral("Tartozik");
const QString kCredit = QStringLiteral("Követel");
const QString kNoVatType = QStringLiteral("ÁFA tipus kiválasztása kötelező");
const QString kNotPostable = QStringLiteral("Erre a számlaszámla nem könyvelhet");
const QString kWrongAmount = QStringLiteral("Hibás összeg");
const QString kWithoutPartner = QStringLiteral("Rögzítés partner nélkül");
const char* const kNumberOrder = "szamlaszam";
const char* const kPostableFilter = "konyvelhet=true";
// The background of an amount field whose text is not a whole number.
const QColor kWrongAmountColour(255, 190, 190);

using platform::qs;

// ---- building -----------------------------------------------------------------

using panel_widgets::newButton;
using panel_widgets::newEdit;
using panel_widgets::newLabel;


QGroupBox* newGroup(QWidget* parent, const QString& title, const char* name) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromUtf8(name));
    return g;
}


// The account number of a lookup box: its text up to the first blank.
QString lookupValue(const QComboBox* box) {
    const QString text = box->currentText().trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

void fillLookupBox(QComboBox* box, TableComponent& chart) {
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    if (chart.isOpen()) {
        tables::Table& t = chart.table();
        for (uint32_t r : chart.cursor().visible()) {
            const QString number = QString::fromStdString(t.get(r, "szamlaszam").asText()).trimmed();
            const QString name = QString::fromStdString(t.get(r, "szamlanev").asText()).trimmed();
            box->addItem(name.isEmpty() ? number : number + QLatin1Char(' ') + name, number);
        }
    }
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// ---- the buffer -------------------------------------------------------------------

posting::Row emptyRow() { return posting::Row{}; }

// The row of an item, or nullptr when the buffer has no such item.
posting::Row* itemRow(posting::Buffer& lines, int row) {
    if (row < 1 || static_cast<size_t>(row) >= lines.size()) return nullptr;
    return &lines[static_cast<size_t>(row)];
}

void setEveryRow(posting::Buffer& lines, posting::Column column, const QString& value) {
    for (posting::Row& r : lines) r[column] = value;
}

// ---- amount fields ------------------------------------------------------------------

// The amount a field holds; nullopt when its text is not a whole number.
std::optional<int64_t> amountIn(const QLineEdit* field) { return posting::parseAmount(field->text()); }

// A field whose text is not a whole number is marked until it is mended.
void markAmount(QLineEdit* field) {
    const bool wrong = !amountIn(field).has_value();
    QPalette p = field->palette();
    p.setColor(QPalette::Base, wrong ? kWrongAmountColour : QApplication::palette(field).color(QPalette::Base));
    field->setPalette(p);
    field->setToolTip(wrong ? kWrongAmount : QString());
    field->setProperty("wrongAmount", wrong);
}

// ---- focus ------------------------------------------------------------------------------

// The control after w in tab order that can take the focus.
void focusNext(QWidget* w) {
    QWidget* next = w->nextInFocusChain();
    while (next && next != w) {
        if (next->window() == w->window() && (next->focusPolicy() & Qt::TabFocus) && next->isVisible() &&
            next->isEnabled() && !next->focusProxy())
            break;
        next = next->nextInFocusChain();
    }
    if (next && next != w) next->setFocus(Qt::TabFocusReason);
}

// ---- events that Qt gives no signal for ------------------------------------------------

class ScreenEvents : public QObject {
public:
    explicit ScreenEvents(TForm2* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString name = watched->objectName();
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (name == QLatin1String("Button42")) return sideKey(static_cast<QPushButton*>(watched), static_cast<QKeyEvent*>(event));
            if (name == QLatin1String("DBGrid1") && event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
                form_->DBGrid1KeyDown();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            if (name == QLatin1String("Button42")) toggle(static_cast<QPushButton*>(watched));
            break;
        case QEvent::MouseButtonDblClick:
            if (name == QLatin1String("Edit2")) {
                form_->Edit2DblClick();
                return true;
            }
            break;
        case QEvent::FocusOut: {
            // Leaving the box for another control; not a popup or another window.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
            auto* box = static_cast<QWidget*>(watched);
            if (!box->isVisible()) break;
            if (name == QLatin1String("DBLookupCombo1")) form_->DBLookupCombo1Exit();
            else if (name == QLatin1String("DBLookupCombo2")) form_->DBLookupCombo2Exit();
            break;
        }
        default:
            break;
        }
        return false;
    }

    static void toggle(QPushButton* side) { side->setText(side->text() == kDebit ? kCredit : kDebit); }

private:
    // T and K choose the side, Space swaps it; the focus stays on the button.
    static bool sideKey(QPushButton* side, QKeyEvent* key) {
        const QString t = key->text();
        if (key->key() == Qt::Key_Space) {
            if (key->type() == QEvent::KeyPress && !key->isAutoRepeat()) toggle(side);
            return true;  // the release must not press the button
        }
        if (key->type() != QEvent::KeyPress) return false;
        if (t == QLatin1String("T") || t == QLatin1String("t")) {
            side->setText(kDebit);
            return true;
        }
        if (t == QLatin1String("K") || t == QLatin1String("k")) {
            side->setText(kCredit);
            return true;
        }
        return false;
    }

    TForm2* form_;
};

}  // namespace

// ---------------------------------------------------------------- the panel

void TForm2::buildPostingPanel() {
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);

    // The month, the next posting number and the corrected document.
    auto* top = new QHBoxLayout;
    QLineEdit* month = newEdit(p, "Edit66");
    QLineEdit* number = newEdit(p, "Edit67");
    QLineEdit* previous = newEdit(p, "Edit77");
    for (QLineEdit* e : {month, number}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    previous->setToolTip(QStringLiteral("Módosítandó bizonylat száma"));
    top->addWidget(newLabel(p, QStringLiteral("Könyvelési hónap"), month));
    top->addWidget(month);
    top->addWidget(newLabel(p, QStringLiteral("Iktatószám"), number));
    top->addWidget(number);
    top->addWidget(newLabel(p, QStringLiteral("Előzmény"), previous));
    top->addWidget(previous);
    top->addStretch();
    outer->addLayout(top);

    // The partner search and the grid of the partner and open-item choice.
    auto* searchRow = new QHBoxLayout;
    QLineEdit* search = newEdit(p, "Edit8");
    searchRow->addWidget(newLabel(p, QStringLiteral("Keresés"), search, "Label15"));
    searchRow->addWidget(search, 1);
    // Said while the text typed begins no partner's name.
    auto* searchMissed = new QLabel(p);
    searchMissed->setObjectName(QStringLiteral("Label_nincs_partner"));
    searchMissed->setStyleSheet(QStringLiteral("color: #b00000"));
    searchMissed->hide();
    searchRow->addWidget(searchMissed);
    outer->addLayout(searchRow);
    auto* grid = new DbGrid(p);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    outer->addWidget(grid, 1);
    auto* itemCaption = new QLabel(p);
    itemCaption->setObjectName(QStringLiteral("Label99"));
    outer->addWidget(itemCaption);

    // BANK/PÉNZTÁR: the head.
    auto* entry = new QHBoxLayout;
    QGroupBox* head = newGroup(p, QStringLiteral("BANK/PÉNZTÁR"), "GroupBox1");
    auto* hg = new QGridLayout(head);
    QLineEdit* documentNo = newEdit(head, "Edit1");
    QDateEdit* documentDate = panel_widgets::newDatePicker(head, "DateTimePicker2");
    QDateEdit* performanceDate = panel_widgets::newDatePicker(head, "DateTimePicker3");
    QDateEdit* dueDate = panel_widgets::newDatePicker(head, "DateTimePicker4");
    QComboBox* headAccount = panel_widgets::newAccountBox(head, "DBLookupCombo1", 8);
    QLineEdit* headGross = newEdit(head, "Edit3");
    QPushButton* side = newButton(head, kCredit, "Button42");
    QLineEdit* headText = newEdit(head, "Edit2");
    {
        int row = 0;
        auto add = [&](const QString& caption, QWidget* w, const char* labelName = nullptr) {
            QLabel* l = newLabel(head, caption, w, labelName);
            hg->addWidget(l, row, 0);
            hg->addWidget(w, row++, 1);
            return l;
        };
        add(QStringLiteral("Bizonylat száma"), documentNo);
        add(QStringLiteral("Bizonylat kelte"), documentDate);
        add(QStringLiteral("Teljesiítés dátuma"), performanceDate);
        add(QStringLiteral("Fizetési határidő"), dueDate);
        add(QStringLiteral("Főkönyvi szám"), headAccount);
        add(QStringLiteral("Bruttó összeg"), headGross);
        QLabel* sideLabel = add(QStringLiteral("Mozgás iránya"), side, "Label_mozgas");
        sideLabel->setToolTip(QStringList{QStringLiteral("K - Követel"), QStringLiteral("T - Tarozik"),
                                          QStringLiteral("Space - Csere"), QStringLiteral("Enter - Tovább")}
                                  .join(QLatin1Char('\r')));
        add(QStringLiteral("Megnevezés"), headText);
        hg->setRowStretch(row, 1);
    }
    entry->addWidget(head, 1);

    // VEVŐ/SZÁLLÍTÓ: the items, one shown at a time.
    QGroupBox* items = newGroup(p, QStringLiteral("VEVŐ/SZÁLLÍTÓ"), "GroupBox2");
    auto* ig = new QGridLayout(items);
    auto* itemNumber = new QLabel(QStringLiteral("1/1"), items);
    itemNumber->setObjectName(QStringLiteral("Label20"));
    auto* scroll = new QScrollBar(Qt::Horizontal, items);
    scroll->setObjectName(QStringLiteral("ScrollBar1"));
    scroll->setRange(0, 0);
    scroll->setFocusPolicy(Qt::NoFocus);
    QComboBox* itemAccount = panel_widgets::newAccountBox(items, "DBLookupCombo2", 8);
    QLineEdit* gross = newEdit(items, "Edit4");
    QLineEdit* net = newEdit(items, "Edit6");
    QLineEdit* vat = newEdit(items, "Edit7");
    auto* vatType = new QComboBox(items);
    vatType->setObjectName(QStringLiteral("ComboBox3"));
    for (const VatType& t : vat_types()) vatType->addItem(t.label);
    vatType->setCurrentIndex(-1);
    auto* reverseCharge = new QCheckBox(QStringLiteral("Fordított ÁFA"), items);
    reverseCharge->setObjectName(QStringLiteral("CheckBox22"));
    auto* intraCommunity = new QCheckBox(QStringLiteral("Közösségi ÁFA"), items);
    intraCommunity->setObjectName(QStringLiteral("CheckBox1"));
    QLineEdit* itemText = newEdit(items, "Edit5");
    QPushButton* newItem = newButton(items, QStringLiteral("Új tétel"), "Button3");
    QPushButton* removeItem = newButton(items, QStringLiteral("Töröl"), "Button4");
    {
        int row = 0;
        ig->addWidget(itemNumber, row, 0);
        ig->addWidget(scroll, row++, 1);
        auto add = [&](const QString& caption, QWidget* w) {
            ig->addWidget(newLabel(items, caption, w), row, 0);
            ig->addWidget(w, row++, 1);
        };
        add(QStringLiteral("Számlaszám"), itemAccount);
        add(QStringLiteral("Bruttó összeg"), gross);
        add(QStringLiteral("Nettó összeg"), net);
        add(QStringLiteral("ÁFA összeg"), vat);
        add(QStringLiteral("ÁFA tipus"), vatType);
        auto* marks = new QHBoxLayout;
        marks->addWidget(reverseCharge);
        marks->addWidget(intraCommunity);
        marks->addStretch();
        ig->addLayout(marks, row++, 1);
        add(QStringLiteral("Megnevezés"), itemText);
        auto* itemButtons = new QHBoxLayout;
        itemButtons->addWidget(newItem);
        itemButtons->addWidget(removeItem);
        itemButtons->addStretch();
        ig->addLayout(itemButtons, row++, 1);
        ig->setRowStretch(row, 1);
    }
    entry->addWidget(items, 1);
    outer->addLayout(entry);

    // The posting record's groups.
    auto* extras = new QHBoxLayout;
    QGroupBox* settlement = newGroup(p, QStringLiteral("Összevezetés"), "GroupBox3");
    auto* sg = new QGridLayout(settlement);
    QLineEdit* remaining = newEdit(settlement, "Edit9");
    remaining->setReadOnly(true);
    remaining->setFocusPolicy(Qt::NoFocus);
    QLineEdit* toSettle = newEdit(settlement, "Edit10");
    QPushButton* settleFinish = newButton(settlement, QStringLiteral("Befejezés"), "Button17");
    QPushButton* partnerToggle = newButton(settlement, kWithoutPartner, "Button18");
    QPushButton* newPartner = newButton(settlement, QStringLiteral("Új partner"), "Button32");
    QPushButton* settleOn = newButton(settlement, QStringLiteral("tovább"), "Button6", QStringLiteral("További adatok  megadása"));
    // The toggle is as wide as its longer caption, so that the buttons beside
    // it stay put when its caption changes.
    partnerToggle->setMinimumWidth(std::max(partnerToggle->sizeHint().width(),
                                            partnerToggle->fontMetrics().horizontalAdvance(QStringLiteral("Rögzítés partnerre")) +
                                                partnerToggle->sizeHint().width() -
                                                partnerToggle->fontMetrics().horizontalAdvance(kWithoutPartner)));
    sg->addWidget(newLabel(settlement, QStringLiteral("Összeg"), toSettle, "Label_osszeg"), 0, 0);
    sg->addWidget(toSettle, 0, 1);
    sg->addWidget(newLabel(settlement, QStringLiteral("Rendezetlen"), remaining, "Label_rendezetlen"), 1, 0);
    sg->addWidget(remaining, 1, 1);
    auto* sb = new QHBoxLayout;
    for (QPushButton* b : {partnerToggle, newPartner, settleOn, settleFinish}) sb->addWidget(b);
    sg->addLayout(sb, 2, 0, 1, 2);
    extras->addWidget(settlement);

    QGroupBox* job = newGroup(p, QStringLiteral("Munkaszám"), "GroupBox4");
    auto* jg = new QVBoxLayout(job);
    auto* jobs = new QComboBox(job);
    jobs->setObjectName(QStringLiteral("ComboBox8"));
    QPushButton* jobRecord = newButton(job, QStringLiteral("Rögzít"), "Button16");
    QPushButton* jobOn = newButton(job, QStringLiteral("tovább"), "Button5");
    jg->addWidget(jobs);
    auto* jb = new QHBoxLayout;
    jb->addWidget(jobRecord);
    jb->addWidget(jobOn);
    jg->addLayout(jb);
    extras->addWidget(job);

    QGroupBox* transfer = newGroup(p, QStringLiteral("5-ös 8-as átvezetés"), "GroupBox5");
    auto* tg = new QVBoxLayout(transfer);
    QComboBox* transferAccount = panel_widgets::newAccountBox(transfer, "DBLookupCombo4", 8);
    QPushButton* transferRecord =
        newButton(transfer, QStringLiteral("Rögzít"), "Button15", QStringLiteral("Befejezes átvezetés nélkül"));
    QPushButton* transferOn = newButton(transfer, QStringLiteral("tovább"), "Button14", QStringLiteral("Befejezés rögzítéssel"));
    tg->addWidget(transferAccount);
    auto* tb = new QHBoxLayout;
    tb->addWidget(transferRecord);
    tb->addWidget(transferOn);
    tg->addLayout(tb);
    extras->addWidget(transfer);
    extras->addStretch();
    outer->addLayout(extras);
    for (QWidget* g : std::initializer_list<QWidget*>{settlement, job, transfer}) g->hide();

    // The bottom row.
    auto* bottom = new QHBoxLayout;
    QPushButton* record = newButton(p, QStringLiteral("Rögzít"), "Button1", QStringLiteral("Adatok rögzítése"));
    QPushButton* finish = newButton(p, QStringLiteral("Befejezés"), "Button2", QStringLiteral("Könyvelés befejezése"));
    QPushButton* drop = newButton(p, QStringLiteral("Eldob"), "Button44", QStringLiteral("Jelenlegi könyvelés törlése"));
    auto* payable = new QCheckBox(QStringLiteral("Befizetendő ÁFA"), p);
    payable->setObjectName(QStringLiteral("CheckBox18"));
    auto* reclaimable = new QCheckBox(QStringLiteral("Levonható ÁFA"), p);
    reclaimable->setObjectName(QStringLiteral("CheckBox19"));
    for (QWidget* w : std::initializer_list<QWidget*>{record, finish, drop, payable, reclaimable}) bottom->addWidget(w);
    bottom->addStretch();
    outer->addLayout(bottom);

    // Tab order: the screen from top to bottom, then the record's groups.
    const std::vector<QWidget*> order = {
        previous,      search,       grid,           documentNo,  documentDate,  performanceDate, dueDate,
        headAccount,   headGross,    side,           headText,    itemAccount,   gross,           net,
        vat,           vatType,      reverseCharge,  intraCommunity, itemText,   newItem,         removeItem,
        record,        finish,       drop,           payable,     reclaimable,   toSettle,        partnerToggle,
        newPartner,    settleOn,     settleFinish,   jobs,        jobRecord,     jobOn,           transferAccount,
        transferRecord, transferOn,
    };
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    for (QLineEdit* e : {headGross, gross, net, vat, toSettle}) {
        useAmountKeys(e);
        connect(e, &QLineEdit::textChanged, e, [e] { markAmount(e); });
    }

    // The screen's handlers.
    connect(documentNo, &QLineEdit::textChanged, this, &TForm2::Edit1Change);
    connect(headText, &QLineEdit::textChanged, this, &TForm2::Edit2Change);
    connect(headGross, &QLineEdit::textChanged, this, &TForm2::Edit3Change);
    connect(gross, &QLineEdit::textChanged, this, &TForm2::Edit4Change);
    connect(itemText, &QLineEdit::textChanged, this, &TForm2::Edit5Change);
    connect(net, &QLineEdit::textChanged, this, &TForm2::Edit6Change);
    connect(vat, &QLineEdit::textChanged, this, &TForm2::Edit7Change);
    connect(search, &QLineEdit::textChanged, this, &TForm2::Edit8Change);
    // A partner clicked in the grid is chosen, whatever the search said.
    connect(grid, &QAbstractItemView::clicked, this, [this] {
        if (mode == modes::kChoosePartner) clearPartnerSearch();
    });
    connect(documentDate, &QDateEdit::dateChanged, this, &TForm2::DateTimePicker2Change);
    connect(performanceDate, &QDateEdit::dateChanged, this, &TForm2::DateTimePicker3Change);
    connect(dueDate, &QDateEdit::dateChanged, this, &TForm2::DateTimePicker4Change);
    connect(headAccount, &QComboBox::editTextChanged, this, &TForm2::DBLookupCombo1Change);
    connect(itemAccount, &QComboBox::editTextChanged, this, &TForm2::DBLookupCombo2Change);
    connect(vatType, &QComboBox::activated, this, &TForm2::ComboBox3Change);
    connect(scroll, &QScrollBar::valueChanged, this, &TForm2::ScrollBar1Change);
    connect(side, &QPushButton::clicked, this, &TForm2::Button42Click);
    connect(newItem, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(removeItem, &QPushButton::clicked, this, &TForm2::Button4Click);
    connect(finish, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(drop, &QPushButton::clicked, this, &TForm2::Button44Click);
    // Escape does what "Eldob" does while the record waits for the user.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), p);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (posting_session_) Button44Click();
    });
    connect(payable, &QCheckBox::clicked, this, &TForm2::CheckBox18Click);
    connect(reclaimable, &QCheckBox::clicked, this, &TForm2::CheckBox19Click);
    auto* events = new ScreenEvents(this);
    for (QObject* o : std::initializer_list<QObject*>{side, grid, headText, headAccount, itemAccount}) o->installEventFilter(events);

    // The posting record's handlers.
    connect(record, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(settleOn, &QPushButton::clicked, this, &TForm2::Button6Click);
    connect(partnerToggle, &QPushButton::clicked, this, &TForm2::Button18Click);
    connect(settleFinish, &QPushButton::clicked, this, &TForm2::Button17Click);
    connect(newPartner, &QPushButton::clicked, this, &TForm2::Button32Click);
    connect(jobRecord, &QPushButton::clicked, this, &TForm2::Button16Click);
    connect(jobOn, &QPushButton::clicked, this, &TForm2::Button5Click);
    connect(transferRecord, &QPushButton::clicked, this, &TForm2::Button15Click);
    connect(transferOn, &QPushButton::clicked, this, &TForm2::Button14Click);
    connect(toSettle, &QLineEdit::textChanged, this, &TForm2::Edit10Change);
    connect(grid, &DbGrid::rowDoubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(transferAccount, &QComboBox::editTextChanged, this, &TForm2::DBLookupCombo4Change);

    // The account boxes list what the chart lets through.
    connect(&Table2, &TableComponent::changed, this, [this, headAccount, itemAccount, transferAccount] {
        for (QComboBox* box : {headAccount, itemAccount, transferAccount}) fillLookupBox(box, Table2);
    });
}

// ---------------------------------------------------------------- opening

namespace {

// Positions the chart at the nearest account at or after value, in account
// order; past the last account, on the last.
void positionChart(TableComponent& chart, const QString& value) {
    if (!chart.isOpen()) return;
    if (chart.tag() != kNumberOrder) chart.setTag(kNumberOrder);
    if (!chart.seek(value.toStdString())) chart.last();
}

// Whether the chart's current account may be posted to; with no current
// account there is nothing to refuse.
bool currentAccountPostable(const TableComponent& chart) {
    if (!chart.isOpen() || !chart.hasRecord()) return true;
    return chart.get("konyvelhet").asBool();
}

}  // namespace

void TForm2::Knyvels1Click() {
    // 1. The panels hidden; panelki opens the journal again when it is open on the company's.
    const auto journalFile = companyFile(qs(layout::kJournal));
    panelki();
    try {
        if (!Table1.pointsAt(journalFile) && tables::resolvePath(journalFile)) {
            Table1.openFile(journalFile, tables::OpenMode::Shared, {}, layout::journalTags());
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    panel(kPanel)->show();
    widget<QPushButton>("Button1")->show();
    widget<QPushButton>("Button44")->show();
    amount_sync = QStringLiteral("N");

    // 2. The partner grid.
    auto* grid = widget<DbGrid>("DBGrid1");
    grid->bind(&Table3, {{QStringLiteral("Név"), QStringLiteral("jonev"), 250},
                         {QStringLiteral("Adószám"), QStringLiteral("adoszam"), 100},
                         {QStringLiteral("Cím"), QStringLiteral("jocim"), 350}});

    // 3. The entry groups shown, the record's groups and the VAT pair hidden.
    widget<QWidget>("GroupBox1")->show();
    widget<QWidget>("GroupBox2")->show();
    for (const char* name : {"GroupBox3", "GroupBox4", "GroupBox5", "CheckBox18", "CheckBox19"}) widget<QWidget>(name)->hide();

    // 4. The fields emptied; the VAT type, the two marks and the dates stay.
    widget<QLineEdit>("Edit1")->clear();
    widget<QComboBox>("DBLookupCombo1")->setEditText(QString());
    widget<QLineEdit>("Edit3")->clear();
    widget<QLineEdit>("Edit2")->clear();
    widget<QComboBox>("DBLookupCombo2")->setEditText(QString());
    for (const char* name : {"Edit4", "Edit6", "Edit7", "Edit5"}) widget<QLineEdit>(name)->clear();
    widget<QPushButton>("Button42")->setText(kCredit);
    auto* jobs = widget<QComboBox>("ComboBox8");
    jobs->clear();
    jobs->addItems(job_items);
    jobs->setCurrentIndex(-1);
    grid->hide();
    widget<QWidget>("Label15")->hide();
    widget<QWidget>("Edit8")->hide();
    widget<QWidget>("Label_nincs_partner")->hide();
    // The item caption of the record is no part of a new document: hidden
    // from the first posting on, so the fields stand where they stand later.
    widget<QWidget>("Label99")->hide();
    keepPartnerGridPlace(false);

    // 5.
    mode = modes::kPosting;

    // 6. The current month.
    QString month;
    try {
        Table4.openFile(companyFile(qs(layout::kSettings)), tables::OpenMode::Exclusive);
        month = QString::number(books::currentMonth(Table4.table()));
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    Table4.close();
    Table4.clearFile();
    widget<QLineEdit>("Edit66")->setText(month);

    // 7. and 9. The journal's last line: the next number and its text.
    QString next;
    last_description.clear();
    if (Table1.isOpen()) {
        tables::Table& t = Table1.table();
        if (const auto last = books::lastLine(t)) {
            next = QString::number(t.get(*last, "iktatoszam").asInt() + 1);
            last_description = QString::fromStdString(t.get(*last, "megnevezes").asText()).trimmed();
        }
    }
    widget<QLineEdit>("Edit67")->setText(next);

    // 8. Only postable accounts, in account order.
    try {
        if (Table2.isOpen()) {
            Table2.setTag(kNumberOrder);
            Table2.setFilter(kPostableFilter);
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }

    // 10.
    konyveles();
}

void TForm2::konyveles() {
    widget<QLineEdit>("Edit1")->setFocus();
    widget<QPushButton>("Button2")->show();

    // The journal in physical order, with what other workplaces wrote, on its last line.
    QString number = QStringLiteral("1");
    try {
        if (Table1.isOpen()) {
            Table1.setTag({});
            Table1.refresh();
            Table1.last();
            const auto last = books::lastLine(Table1.table());
            if (last && !Table1.table().get(*last, "iktatoszam").isNull())
                number = QString::number(Table1.table().get(*last, "iktatoszam").asInt() + 1);
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }

    amount_sync = QStringLiteral("I");
    posting_lines.assign(2, emptyRow());
    widget<QLineEdit>("Edit77")->clear();

    auto* scroll = widget<QScrollBar>("ScrollBar1");
    {
        // The only item is shown from the empty fields; nothing to load.
        const QSignalBlocker block(scroll);
        scroll->setRange(0, 0);
    }
    current_line = 1;
    widget<QLabel>("Label20")->setText(QStringLiteral("1/1"));

    posting::Row& head = posting_lines[0];
    head[posting::entry_no] = number;
    head[posting::document_date] = widget<QDateEdit>("DateTimePicker2")->date().toString(kDateFormat);
    head[posting::spare_date] = head[posting::document_date];
    head[posting::performance_date] = widget<QDateEdit>("DateTimePicker3")->date().toString(kDateFormat);
    head[posting::due_date] = widget<QDateEdit>("DateTimePicker4")->date().toString(kDateFormat);
    posting::Row& item = posting_lines[1];
    for (posting::Column c : {posting::entry_no, posting::document_date, posting::spare_date, posting::performance_date,
                              posting::due_date})
        item[c] = head[c];
}

// ---------------------------------------------------------------- amounts

namespace {

// The rate of the chosen VAT type; nullopt with none chosen.
std::optional<int> chosenRate(const QComboBox* vatType) {
    const int i = vatType->currentIndex();
    if (i < 0 || static_cast<size_t>(i) >= TForm2::vat_types().size()) return std::nullopt;
    return books::vatRate(TForm2::vat_types()[static_cast<size_t>(i)].code);
}

}  // namespace

// The code of the VAT type whose rate just computed the shown item's VAT:
// an item must never carry VAT without the code that computed it, or it drops
// out of the VAT lists.
static void storeChosenVatCode(TForm2& f) {
    auto* box = f.widget<QComboBox>("ComboBox3");
    if (box->currentIndex() < 0) return;
    if (posting::Row* row = itemRow(f.posting_lines, f.current_line))
        (*row)[posting::vat_code] = TForm2::vat_types()[static_cast<size_t>(box->currentIndex())].code;
}

// The gross, net and VAT fields into the shown item.
static void storeItemAmounts(TForm2& f) {
    if (posting::Row* row = itemRow(f.posting_lines, f.current_line)) {
        (*row)[posting::gross] = f.widget<QLineEdit>("Edit4")->text();
        (*row)[posting::net] = f.widget<QLineEdit>("Edit6")->text();
        (*row)[posting::vat] = f.widget<QLineEdit>("Edit7")->text();
    }
}

void TForm2::Edit4Change() {
    if (amount_sync != QStringLiteral("I")) return;
    const QString previous = amount_sync;
    amount_sync = QStringLiteral("N");
    QLineEdit* vat = widget<QLineEdit>("Edit7");
    // A gross that is no whole number changes nothing else.
    if (const std::optional<int64_t> gross = amountIn(widget<QLineEdit>("Edit4"))) {
        if (const std::optional<int> rate = chosenRate(widget<QComboBox>("ComboBox3"))) {
            vat->setText(QString::number(posting::vatFromGross(*gross, *rate)));
            storeChosenVatCode(*this);
        }
        if (const std::optional<int64_t> v = amountIn(vat)) widget<QLineEdit>("Edit6")->setText(QString::number(*gross - *v));
    }
    storeItemAmounts(*this);
    amount_sync = previous;
}

void TForm2::Edit6Change() {
    if (amount_sync != QStringLiteral("I")) return;
    const QString previous = amount_sync;
    amount_sync = QStringLiteral("N");
    QLineEdit* vat = widget<QLineEdit>("Edit7");
    if (const std::optional<int64_t> net = amountIn(widget<QLineEdit>("Edit6"))) {
        if (const std::optional<int> rate = chosenRate(widget<QComboBox>("ComboBox3"))) {
            vat->setText(QString::number(posting::vatFromNet(*net, *rate)));
            storeChosenVatCode(*this);
        }
        if (const std::optional<int64_t> v = amountIn(vat)) widget<QLineEdit>("Edit4")->setText(QString::number(*net + *v));
    }
    storeItemAmounts(*this);
    amount_sync = previous;
}

void TForm2::Edit7Change() {
    if (amount_sync != QStringLiteral("I")) return;
    const QString previous = amount_sync;
    amount_sync = QStringLiteral("N");
    QLineEdit* gross = widget<QLineEdit>("Edit4");
    QLineEdit* net = widget<QLineEdit>("Edit6");
    const std::optional<int64_t> vat = amountIn(widget<QLineEdit>("Edit7"));
    const std::optional<int64_t> g = amountIn(gross);
    if (vat && g) {
        if (*g != 0) {
            net->setText(QString::number(*g - *vat));
        } else if (const std::optional<int64_t> n = amountIn(net)) {
            gross->setText(QString::number(*n + *vat));
        }
    }
    storeItemAmounts(*this);
    amount_sync = previous;
}

void TForm2::ComboBox3Change() {
    auto* box = widget<QComboBox>("ComboBox3");
    const std::optional<int> rate = chosenRate(box);
    if (!rate) return;
    QLineEdit* vat = widget<QLineEdit>("Edit7");
    const std::optional<int64_t> gross = amountIn(widget<QLineEdit>("Edit4"));
    const std::optional<int64_t> net = amountIn(widget<QLineEdit>("Edit6"));
    // The VAT field's own handler follows (amount_sync is left as it is).
    if (gross && net) {
        if (*gross != 0)
            vat->setText(QString::number(posting::vatFromGross(*gross, *rate)));
        else if (*net != 0)
            vat->setText(QString::number(*gross - *net));
        else if (*rate == 0)
            vat->setText(QStringLiteral("0"));
    }
    if (posting::Row* row = itemRow(posting_lines, current_line)) {
        (*row)[posting::gross] = widget<QLineEdit>("Edit4")->text();
        (*row)[posting::vat_code] = vat_types()[static_cast<size_t>(box->currentIndex())].code;
    }
}

void TForm2::Edit3Change() {
    const QString text = widget<QLineEdit>("Edit3")->text();
    if (posting_lines.empty()) return;
    posting_lines[0][posting::gross] = text;
    posting_lines[0][posting::net] = text;
    if (posting_lines.size() == 2 && !widget<QCheckBox>("CheckBox22")->isChecked()) widget<QLineEdit>("Edit4")->setText(text);
}

// ---------------------------------------------------------------- texts and dates

void TForm2::Edit1Change() { setEveryRow(posting_lines, posting::document_no, widget<QLineEdit>("Edit1")->text()); }

void TForm2::Edit2Change() {
    if (posting_lines.empty()) return;
    const QString text = widget<QLineEdit>("Edit2")->text();
    QLineEdit* itemText = widget<QLineEdit>("Edit5");
    if (posting_lines[0][posting::description] == itemText->text()) itemText->setText(text);
    posting_lines[0][posting::description] = text;
}

void TForm2::Edit2DblClick() { widget<QLineEdit>("Edit2")->setText(last_description); }

void TForm2::Edit5Change() {
    if (posting::Row* row = itemRow(posting_lines, current_line)) (*row)[posting::description] = widget<QLineEdit>("Edit5")->text();
}

// A picker set from code fires nothing: the cascade calls the handlers itself.
static void setPicker(QDateEdit* picker, const QDate& date) {
    const QSignalBlocker block(picker);
    picker->setDate(date);
}

void TForm2::DateTimePicker1Change() {
    setEveryRow(posting_lines, posting::spare_date, widget<QDateEdit>("DateTimePicker2")->date().toString(kDateFormat));
    DateTimePicker2Change();
}

void TForm2::DateTimePicker2Change() {
    const QDate date = widget<QDateEdit>("DateTimePicker2")->date();
    setEveryRow(posting_lines, posting::document_date, date.toString(kDateFormat));
    setPicker(widget<QDateEdit>("DateTimePicker3"), date);
    DateTimePicker3Change();
    setPicker(widget<QDateEdit>("DateTimePicker4"), date);
    DateTimePicker4Change();
}

void TForm2::DateTimePicker3Change() {
    const QDate date = widget<QDateEdit>("DateTimePicker3")->date();
    setEveryRow(posting_lines, posting::performance_date, date.toString(kDateFormat));
    setPicker(widget<QDateEdit>("DateTimePicker4"), date);
    DateTimePicker4Change();
}

void TForm2::DateTimePicker4Change() {
    setEveryRow(posting_lines, posting::due_date, widget<QDateEdit>("DateTimePicker4")->date().toString(kDateFormat));
}

// ---------------------------------------------------------------- accounts

void TForm2::DBLookupCombo1Change() {
    const QString value = lookupValue(widget<QComboBox>("DBLookupCombo1"));
    try {
        positionChart(Table2, value);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    if (posting_lines.empty()) return;
    posting_lines[0][posting::account] = value;
    for (size_t i = 1; i < posting_lines.size(); ++i) posting_lines[i][posting::contra_account] = value;
}

void TForm2::DBLookupCombo2Change() {
    const QString value = lookupValue(widget<QComboBox>("DBLookupCombo2"));
    try {
        positionChart(Table2, value);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    const int shown = widget<QScrollBar>("ScrollBar1")->value() + 1;
    if (shown != current_line) {
        current_line = shown;
        return;
    }
    if (posting::Row* row = itemRow(posting_lines, current_line)) (*row)[posting::account] = value;
}

void TForm2::DBLookupCombo1Exit() {
    auto* box = widget<QComboBox>("DBLookupCombo1");
    if (!currentAccountPostable(Table2) && !lookupValue(box).isEmpty()) {
        platform::dialogs::message(this, kNotPostable);
        box->setFocus();
    } else {
        box->hidePopup();
    }
}

void TForm2::DBLookupCombo2Exit() {
    auto* box = widget<QComboBox>("DBLookupCombo2");
    if (!currentAccountPostable(Table2)) {
        platform::dialogs::message(this, kNotPostable);
        box->setFocus();
    } else {
        box->hidePopup();
    }
}

// ---------------------------------------------------------------- items

static void showItemNumber(TForm2& f) {
    const int items = static_cast<int>(f.posting_lines.size()) - 1;
    f.widget<QLabel>("Label20")->setText(QString::number(f.widget<QScrollBar>("ScrollBar1")->value() + 1) + QLatin1Char('/') +
                                         QString::number(std::max(items, 0)));
}

void TForm2::showItem(int row) {
    const posting::Row* item = itemRow(posting_lines, row);
    if (!item) return;
    const posting::Row r = *item;  // the handlers below write into the buffer
    QLineEdit* amounts[] = {widget<QLineEdit>("Edit4"), widget<QLineEdit>("Edit6"), widget<QLineEdit>("Edit7")};
    {
        const QSignalBlocker g(amounts[0]), n(amounts[1]), v(amounts[2]);
        amounts[0]->setText(r[posting::gross]);
        amounts[1]->setText(r[posting::net]);
        amounts[2]->setText(r[posting::vat]);
    }
    for (QLineEdit* e : amounts) markAmount(e);
    widget<QLineEdit>("Edit5")->setText(r[posting::description]);
    const auto& types = vat_types();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].code == r[posting::vat_code]) widget<QComboBox>("ComboBox3")->setCurrentIndex(static_cast<int>(i));
    // The account box's handler positions the chart on the account.
    auto* account = widget<QComboBox>("DBLookupCombo2");
    if (account->currentText() == r[posting::account])
        DBLookupCombo2Change();
    else
        account->setEditText(r[posting::account]);
}

void TForm2::Button3Click() {
    auto* vatType = widget<QComboBox>("ComboBox3");
    if (vatType->currentIndex() < 0) {
        platform::dialogs::message(this, kNoVatType);
        vatType->setFocus();
        vatType->showPopup();
        return;
    }
    if (posting_lines.empty()) return;
    int64_t rest = posting::amountOf(posting_lines[0][posting::gross]);
    for (size_t i = 1; i < posting_lines.size(); ++i) rest -= posting::amountOf(posting_lines[i][posting::gross]);

    posting_lines.push_back(emptyRow());
    const int items = static_cast<int>(posting_lines.size()) - 1;
    auto* scroll = widget<QScrollBar>("ScrollBar1");
    scroll->setMaximum(items - 1);
    scroll->setValue(items - 1);  // shows the new, empty item
    showItemNumber(*this);

    const posting::Row& head = posting_lines[0];
    posting::Row& item = posting_lines.back();
    for (posting::Column c : {posting::entry_no, posting::document_date, posting::document_no, posting::spare_date,
                              posting::performance_date, posting::due_date})
        item[c] = head[c];
    item[posting::contra_account] = head[posting::account];
    item[posting::vat_code] = vat_types()[static_cast<size_t>(vatType->currentIndex())].code;
    if (Table3.isOpen() && Table3.hasRecord()) {
        item[posting::partner_code] = Table3.text("partnerkod");
        item[posting::partner_name] = Table3.text("nev");
    }

    widget<QLineEdit>("Edit4")->setText(QString::number(rest));
    ComboBox3Change();
    widget<QComboBox>("DBLookupCombo2")->setFocus();
}

void TForm2::Button4Click() {
    if (posting_lines.size() <= 1) return;
    auto* scroll = widget<QScrollBar>("ScrollBar1");
    if (posting_lines.size() == 2) {
        // The only item is emptied, not removed: a posting always has one.
        posting::Row& item = posting_lines[1];
        for (posting::Column c : {posting::account, posting::description, posting::gross, posting::net, posting::vat,
                                  posting::vat_code})
            item[c].clear();
        showItem(1);
        showItemNumber(*this);
        return;
    }
    const int shown = scroll->value() + 1;
    posting_lines.erase(posting_lines.begin() + std::clamp<int>(shown, 1, static_cast<int>(posting_lines.size()) - 1));
    const int items = static_cast<int>(posting_lines.size()) - 1;
    const int position = std::max(scroll->value() - 1, 0);
    {
        const QSignalBlocker block(scroll);
        scroll->setMaximum(items - 1);
        scroll->setValue(position);
    }
    current_line = position + 1;
    showItemNumber(*this);
    showItem(current_line);
}

void TForm2::ScrollBar1Change() {
    current_line = widget<QScrollBar>("ScrollBar1")->value() + 1;
    showItemNumber(*this);
    showItem(current_line);
}

// ---------------------------------------------------------------- the rest

void TForm2::Button42Click() { focusNext(widget<QPushButton>("Button42")); }

void TForm2::Edit8Change() {
    if (!Table3.isOpen()) return;
    auto* grid = widget<DbGrid>("DBGrid1");
    const QString typed = widget<QLineEdit>("Edit8")->text().trimmed();
    grid->setUpdatesEnabled(false);
    bool found = true;
    try {
        found = Table3.locate({{"nev", tables::Value(typed.toStdString())}}, {.prefix = true, .ignoreCase = true});
    } catch (const std::exception& e) {
        grid->setUpdatesEnabled(true);
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    grid->setUpdatesEnabled(true);
    // No match: the partner stays where it was, and the screen says so.
    if (auto* missed = widget<QLabel>("Label_nincs_partner")) {
        missed->setText(found ? QString() : QStringLiteral("Nincs %1 kezdetű nevű partner").arg(platform::quotedValue(typed)));
        missed->setVisible(!found);
    }
}

void TForm2::keepPartnerGridPlace(bool keep) {
    for (const char* name : {"DBGrid1", "Edit8", "Label15", "Label_nincs_partner"}) {
        QWidget* w = widget<QWidget>(name);
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(keep);
        w->setSizePolicy(policy);
    }
}

void TForm2::clearPartnerSearch() {
    const QSignalBlocker quiet(widget<QLineEdit>("Edit8"));
    widget<QLineEdit>("Edit8")->clear();
    if (auto* missed = widget<QLabel>("Label_nincs_partner")) missed->hide();
}

bool TForm2::partnerSearchAgrees() {
    const QString typed = widget<QLineEdit>("Edit8")->text().trimmed();
    if (typed.isEmpty() || widget<QPushButton>("Button18")->text() == QStringLiteral("Rögzítés partnerre")) return true;
    const QString chosen = Table3.hasRecord() ? Table3.text("nev").trimmed() : QString();
    if (!chosen.isEmpty() && chosen.startsWith(typed, Qt::CaseInsensitive)) return true;
    const bool missed = widget<QLabel>("Label_nincs_partner")->isVisible();
    platform::dialogs::message(
        this, QStringLiteral("A keresett %1 nem a kijelölt partner (%2): %3.\n"
                             "Válassza ki a partnert a listából (kattintson rá), vagy vegye fel az „Új partner” gombbal, "
                             "vagy törölje a keresett szöveget; partner nélkül a „Rögzítés partner nélkül” gombbal "
                             "rögzíthet.")
                  .arg(platform::quotedValue(typed), chosen.isEmpty() ? QStringLiteral("nincs") : platform::quotedValue(chosen),
                       missed ? QStringLiteral("nincs ilyen kezdetű nevű partner")
                              : QStringLiteral("a kijelölt partner neve nem így kezdődik")));
    return false;
}

void TForm2::DBGrid1KeyDown() { Button32Click(); }

void TForm2::Button2Click() {
    widget<QPushButton>("Button1")->show();
    widget<QPushButton>("Button18")->setText(kWithoutPartner);
    for (const char* name : {"DBGrid1", "GroupBox3", "GroupBox4", "GroupBox5", "Label15", "Edit8", "Label_nincs_partner"})
        widget<QWidget>(name)->hide();
    Table1.clearFilter();
    mode = modes::kIdle;
    Table2.clearFilter();
    panelki();
}

void TForm2::Button44Click() {
    // While the record waits for the user, the posting is abandoned: nothing
    // is written and the document stays on the screen.  Otherwise the
    // document is dropped for a new one.
    if (posting_session_) {
        returnToDocument();
        return;
    }
    Knyvels1Click();
}

void TForm2::CheckBox18Click() {
    widget<QCheckBox>("CheckBox19")->setChecked(!widget<QCheckBox>("CheckBox18")->isChecked());
}

void TForm2::CheckBox19Click() {
    widget<QCheckBox>("CheckBox18")->setChecked(!widget<QCheckBox>("CheckBox19")->isChecked());
}
