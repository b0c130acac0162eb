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
// The account boxes are editable combo boxes over the chart (ws_.Table2): the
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
#include "posting/posting_screen.h"
#include "posting/posting_session.h"
#include "workspace/db_grid.h"
#include "workspace/workspace.h"

namespace posting {

namespace {

namespace layout = tables::layout;

// Runs the screen on which one bank or cash document is entered: PostingPanel builds its widgets,
// wires them to handlers and keeps posting_lines in step with what is typed. posting_lines is a
// buffer whose row 0 is the head and whose later rows are the items. Knyvels1Click opens the
// journal, the settings and the chart, clears the screen and calls konyveles, which seeds the
// buffer with the head and one item. The amount handlers share the amount_sync flag: it is "I"
// while they may recompute one another and "N" while one of them runs or the screen is being
// cleared. ScreenEvents supplies the key, mouse and focus events that Qt has no signals for.
// Button44Click either abandons a waiting posting session or starts a new document.
const QString kPanel = QStringLiteral("Panel_konyveles");
// Dates go into the buffer as text in this form: a four-digit year, a two-digit month and a
// two-digit day, each followed by a dot.
const QString kDateFormat = QStringLiteral("yyyy.MM.dd.");
// The side button's caption is the side itself: toggle and sideKey read and set the text, and
// toggle turns any caption other than this one into it.
const QString kDebit = QStringLiteral("Tartozik");
const QString kCredit = QStringLiteral("Követel");
const QString kNoVatType = QStringLiteral("ÁFA tipus kiválasztása kötelező");
const QString kNotPostable = QStringLiteral("Erre a számlaszámla nem könyvelhet");
const QString kWrongAmount = QStringLiteral("Hibás összeg");
const QString kWithoutPartner = QStringLiteral("Rögzítés partner nélkül");
// The chart's account-number order and the filter that leaves only accounts marked postable.
// Knyvels1Click sets both; Button2Click clears the filter.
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
    // Blanks at either end are trimmed first. A list entry "311 Vevők" yields "311", a typed "311"
    // with no blank yields the whole text, and an empty box yields an empty value.
    const QString text = box->currentText().trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

void fillLookupBox(QComboBox* box, TableComponent& chart) {
    // The edit text is saved before the list is rebuilt and put back after it, so a refill does
    // not change what the user typed. The blocker keeps clear() and the refill from firing
    // editTextChanged into the posting handlers.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    if (chart.isOpen()) {
        tables::Table& t = chart.table();
        // Only the rows the chart's cursor shows are listed, so a filter on the chart narrows the
        // list. An account without a name is listed as its bare number, and each entry's data is
        // that number.
        for (uint32_t r : chart.cursor().visible()) {
            const QString number = QString::fromStdString(t.get(r, "szamlaszam").asText()).trimmed();
            const QString name = QString::fromStdString(t.get(r, "szamlanev").asText()).trimmed();
            box->addItem(name.isEmpty() ? number : number + QLatin1Char(' ') + name, number);
        }
    }
    // Nothing is selected afterwards, so the restored edit text stands as typed rather than as the
    // first entry's caption.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// ---- the buffer -------------------------------------------------------------------

posting::Row emptyRow() { return posting::Row{}; }

// The row of an item, or nullptr when the buffer has no such item.
posting::Row* itemRow(posting::Buffer& lines, int row) {
    // Row 0 is the head, so it is refused, as is any row past the end: with a buffer of three rows
    // only rows 1 and 2 give a row.
    if (row < 1 || static_cast<size_t>(row) >= lines.size()) return nullptr;
    return &lines[static_cast<size_t>(row)];
}

// Writes the column in the head and in every item alike, so a head field such as the document
// number or a date holds the same text on each line.
void setEveryRow(posting::Buffer& lines, posting::Column column, const QString& value) {
    for (posting::Row& r : lines) r[column] = value;
}

// ---- amount fields ------------------------------------------------------------------

// The amount a field holds; nullopt when its text is not a whole number.
std::optional<int64_t> amountIn(const QLineEdit* field) { return posting::parseAmount(field->text()); }

// A field whose text is not a whole number is marked until it is mended.
void markAmount(QLineEdit* field) {
    // A wrong amount gets the marked background, a tooltip and the "wrongAmount" property set to
    // true. A mended one gets back the application's normal base colour for that widget and an
    // empty tooltip.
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
    // Walks Qt's focus chain from w, skipping controls of other windows, controls without tab
    // focus, hidden or disabled ones, and those that hand their focus to a proxy. When the walk
    // comes back round to w, the focus stays where it is.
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
    explicit ScreenEvents(PostingPanel* form) : QObject(form), form_(form) {}

    // The filter is installed on five controls and tells them apart by object name, so a renamed
    // control is no longer handled here. Returning true swallows the event; returning false lets
    // the control handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString name = watched->objectName();
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Both presses and releases on the side button go to sideKey, because Space has to be
            // swallowed on release as well.
            if (name == QLatin1String("Button42")) return sideKey(static_cast<QPushButton*>(watched), static_cast<QKeyEvent*>(event));
            if (name == QLatin1String("DBGrid1") && event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
                // Insert in the grid leads to the new-partner callback through DBGrid1KeyDown and
                // is consumed, so the grid itself does not act on it.
                form_->DBGrid1KeyDown();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            // The press toggles the side but is not consumed, so the button still emits clicked on
            // release, and Button42Click then moves the focus on.
            if (name == QLatin1String("Button42")) toggle(static_cast<QPushButton*>(watched));
            break;
        case QEvent::MouseButtonDblClick:
            // A double click on the head text puts back the text of the journal's last line. The
            // event is consumed, so the field does not also select a word.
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
            // A box that is no longer visible, as when the whole panel is hidden, is not checked
            // for a postable account.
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

    // Any caption other than the debit one becomes debit, and debit becomes credit.
    static void toggle(QPushButton* side) { side->setText(side->text() == kDebit ? kCredit : kDebit); }

private:
    // T and K choose the side, Space swaps it; the focus stays on the button.
    static bool sideKey(QPushButton* side, QKeyEvent* key) {
        const QString t = key->text();
        if (key->key() == Qt::Key_Space) {
            if (key->type() == QEvent::KeyPress && !key->isAutoRepeat()) toggle(side);
            return true;  // the release must not press the button
        }
        // Releases of keys other than Space pass through. On a press only T and K, in either case,
        // are taken; every other key, Enter included, reaches the button.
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

    PostingPanel* form_;
};

}  // namespace

// ---------------------------------------------------------------- the panel

PostingPanel::PostingPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(kPanel);
    // build runs once, from the constructor, and every widget pointer it assigns is in place
    // before any handler is connected.
    build();
}

PostingPanel::~PostingPanel() = default;

// The order of these calls matters. orderTabs names every widget built above. The amount fields'
// marking is connected before the screen handlers, and Qt calls slots in connection order, so a
// field is marked before its Change handler runs.
void PostingPanel::build() {
    auto* outer = new QVBoxLayout(this);
    buildTopRow(outer);
    buildPartnerChoice(outer);
    auto* entry = new QHBoxLayout;
    entry->addWidget(buildHead(), 1);
    entry->addWidget(buildItems(), 1);
    outer->addLayout(entry);
    buildRecordGroups(outer);
    buildBottomRow(outer);
    orderTabs();
    setUpAmountFields();
    connectScreenHandlers();
    connectRecordHandlers();
    connectAccountBoxes();
}

// The month, the next posting number and the corrected document.
void PostingPanel::buildTopRow(QVBoxLayout* outer) {
    auto* top = new QHBoxLayout;
    // The month and the next posting number are for display only: they are read-only, out of the
    // tab chain, and Knyvels1Click fills them.
    QLineEdit* month = Edit66 = newEdit(this, "Edit66");
    QLineEdit* number = Edit67 = newEdit(this, "Edit67");
    QLineEdit* previous = Edit77 = newEdit(this, "Edit77");
    for (QLineEdit* e : {month, number}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    previous->setToolTip(QStringLiteral("Módosítandó bizonylat száma"));
    top->addWidget(newLabel(this, QStringLiteral("Könyvelési hónap"), month));
    top->addWidget(month);
    top->addWidget(newLabel(this, QStringLiteral("Iktatószám"), number));
    top->addWidget(number);
    top->addWidget(newLabel(this, QStringLiteral("Előzmény"), previous));
    top->addWidget(previous);
    top->addStretch();
    outer->addLayout(top);
}

// The partner search and the grid of the partner and open-item choice.
void PostingPanel::buildPartnerChoice(QVBoxLayout* outer) {
    auto* searchRow = new QHBoxLayout;
    QLineEdit* search = Edit8 = newEdit(this, "Edit8");
    searchRow->addWidget(Label15 = newLabel(this, QStringLiteral("Keresés"), search, "Label15"));
    searchRow->addWidget(search, 1);
    // Said while the text typed begins no partner's name.
    auto* searchMissed = Label_nincs_partner = new QLabel(this);
    searchMissed->setObjectName(QStringLiteral("Label_nincs_partner"));
    searchMissed->setStyleSheet(QStringLiteral("color: #b00000"));
    searchMissed->hide();
    searchRow->addWidget(searchMissed);
    outer->addLayout(searchRow);
    // Knyvels1Click binds the grid to the partner table and keeps it hidden while a document is
    // typed.
    auto* grid = DBGrid1 = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    outer->addWidget(grid, 1);
    auto* itemCaption = Label99 = new QLabel(this);
    itemCaption->setObjectName(QStringLiteral("Label99"));
    outer->addWidget(itemCaption);
}

// BANK/PÉNZTÁR: the head.
QGroupBox* PostingPanel::buildHead() {
    QGroupBox* head = GroupBox1 = newGroup(this, QStringLiteral("BANK/PÉNZTÁR"), "GroupBox1");
    auto* hg = new QGridLayout(head);
    QLineEdit* documentNo = Edit1 = newEdit(head, "Edit1");
    QDateEdit* documentDate = DateTimePicker2 = panel_widgets::newDatePicker(head, "DateTimePicker2");
    QDateEdit* performanceDate = DateTimePicker3 = panel_widgets::newDatePicker(head, "DateTimePicker3");
    QDateEdit* dueDate = DateTimePicker4 = panel_widgets::newDatePicker(head, "DateTimePicker4");
    QComboBox* headAccount = DBLookupCombo1 = panel_widgets::newAccountBox(head, "DBLookupCombo1", 8);
    QLineEdit* headGross = Edit3 = newEdit(head, "Edit3");
    // The side starts as credit, the same caption Knyvels1Click puts back for each new document.
    QPushButton* side = Button42 = newButton(head, kCredit, "Button42");
    QLineEdit* headText = Edit2 = newEdit(head, "Edit2");
    int row = 0;
    // Each call puts a caption and a control on the next grid row and advances the row counter,
    // which is captured by reference. It returns the label, so a caller can give it a tooltip.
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
    // The tooltip lists the side button's keys, one per line, joined with carriage returns.
    sideLabel->setToolTip(QStringList{QStringLiteral("K - Követel"), QStringLiteral("T - Tarozik"),
                                      QStringLiteral("Space - Csere"), QStringLiteral("Enter - Tovább")}
                              .join(QLatin1Char('\r')));
    add(QStringLiteral("Megnevezés"), headText);
    hg->setRowStretch(row, 1);
    return head;
}

// VEVŐ/SZÁLLÍTÓ: the items, one shown at a time.
QGroupBox* PostingPanel::buildItems() {
    QGroupBox* items = GroupBox2 = newGroup(this, QStringLiteral("VEVŐ/SZÁLLÍTÓ"), "GroupBox2");
    auto* ig = new QGridLayout(items);
    auto* itemNumber = Label20 = new QLabel(QStringLiteral("1/1"), items);
    itemNumber->setObjectName(QStringLiteral("Label20"));
    auto* scroll = ScrollBar1 = new QScrollBar(Qt::Horizontal, items);
    scroll->setObjectName(QStringLiteral("ScrollBar1"));
    // The scroll bar's value is the shown item's number minus one, so the range 0..0 means a
    // single item. It takes no focus and is therefore out of the tab chain.
    scroll->setRange(0, 0);
    scroll->setFocusPolicy(Qt::NoFocus);
    QComboBox* itemAccount = DBLookupCombo2 = panel_widgets::newAccountBox(items, "DBLookupCombo2", 8);
    QLineEdit* gross = Edit4 = newEdit(items, "Edit4");
    QLineEdit* net = Edit6 = newEdit(items, "Edit6");
    QLineEdit* vat = Edit7 = newEdit(items, "Edit7");
    auto* vatType = ComboBox3 = new QComboBox(items);
    vatType->setObjectName(QStringLiteral("ComboBox3"));
    // The list's indexes match Workspace::vat_types() one for one. chosenRate, storeChosenVatCode,
    // ComboBox3Change and Button3Click rely on this to turn an index back into a type, so the list
    // must keep that order and length.
    for (const Workspace::VatType& t : Workspace::vat_types()) vatType->addItem(t.label);
    // No VAT type is chosen at first, and Button3Click refuses a new item until one is.
    vatType->setCurrentIndex(-1);
    auto* reverseCharge = CheckBox22 = new QCheckBox(QStringLiteral("Fordított ÁFA"), items);
    reverseCharge->setObjectName(QStringLiteral("CheckBox22"));
    auto* intraCommunity = CheckBox1 = new QCheckBox(QStringLiteral("Közösségi ÁFA"), items);
    intraCommunity->setObjectName(QStringLiteral("CheckBox1"));
    QLineEdit* itemText = Edit5 = newEdit(items, "Edit5");
    QPushButton* newItem = Button3 = newButton(items, QStringLiteral("Új tétel"), "Button3");
    QPushButton* removeItem = Button4 = newButton(items, QStringLiteral("Töröl"), "Button4");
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
    return items;
}

// The posting record's groups.
void PostingPanel::buildRecordGroups(QVBoxLayout* outer) {
    auto* extras = new QHBoxLayout;
    QGroupBox* settlement = buildSettlementGroup();
    extras->addWidget(settlement);

    QGroupBox* job = GroupBox4 = newGroup(this, QStringLiteral("Munkaszám"), "GroupBox4");
    auto* jg = new QVBoxLayout(job);
    auto* jobs = ComboBox8 = new QComboBox(job);
    jobs->setObjectName(QStringLiteral("ComboBox8"));
    QPushButton* jobRecord = Button16 = newButton(job, QStringLiteral("Rögzít"), "Button16");
    QPushButton* jobOn = Button5 = newButton(job, QStringLiteral("tovább"), "Button5");
    jg->addWidget(jobs);
    auto* jb = new QHBoxLayout;
    jb->addWidget(jobRecord);
    jb->addWidget(jobOn);
    jg->addLayout(jb);
    extras->addWidget(job);

    QGroupBox* transfer = GroupBox5 = newGroup(this, QStringLiteral("5-ös 8-as átvezetés"), "GroupBox5");
    auto* tg = new QVBoxLayout(transfer);
    QComboBox* transferAccount = DBLookupCombo4 = panel_widgets::newAccountBox(transfer, "DBLookupCombo4", 8);
    QPushButton* transferRecord = Button15 =
        newButton(transfer, QStringLiteral("Rögzít"), "Button15", QStringLiteral("Befejezes átvezetés nélkül"));
    QPushButton* transferOn = Button14 = newButton(transfer, QStringLiteral("tovább"), "Button14", QStringLiteral("Befejezés rögzítéssel"));
    tg->addWidget(transferAccount);
    auto* tb = new QHBoxLayout;
    tb->addWidget(transferRecord);
    tb->addWidget(transferOn);
    tg->addLayout(tb);
    extras->addWidget(transfer);
    extras->addStretch();
    outer->addLayout(extras);
    // The record's three groups are built hidden.
    for (QWidget* g : std::initializer_list<QWidget*>{settlement, job, transfer}) g->hide();
}

// "Összevezetés": the amount to settle on the open items, or the partner choice.
QGroupBox* PostingPanel::buildSettlementGroup() {
    QGroupBox* settlement = GroupBox3 = newGroup(this, QStringLiteral("Összevezetés"), "GroupBox3");
    auto* sg = new QGridLayout(settlement);
    QLineEdit* remaining = Edit9 = newEdit(settlement, "Edit9");
    remaining->setReadOnly(true);
    remaining->setFocusPolicy(Qt::NoFocus);
    QLineEdit* toSettle = Edit10 = newEdit(settlement, "Edit10");
    QPushButton* settleFinish = Button17 = newButton(settlement, QStringLiteral("Befejezés"), "Button17");
    // The width set below keeps the padding that Qt's size hint gives the current caption. With a
    // hint of 150 and a caption 110 wide, the padding is 40, so a longer caption 120 wide asks for
    // 160.
    QPushButton* partnerToggle = Button18 = newButton(settlement, kWithoutPartner, "Button18");
    QPushButton* newPartner = Button32 = newButton(settlement, QStringLiteral("Új partner"), "Button32");
    QPushButton* settleOn = Button6 = newButton(settlement, QStringLiteral("tovább"), "Button6", QStringLiteral("További adatok  megadása"));
    // The toggle is as wide as its longer caption, so that the buttons beside
    // it stay put when its caption changes.
    partnerToggle->setMinimumWidth(std::max(partnerToggle->sizeHint().width(),
                                            partnerToggle->fontMetrics().horizontalAdvance(QStringLiteral("Rögzítés partnerre")) +
                                                partnerToggle->sizeHint().width() -
                                                partnerToggle->fontMetrics().horizontalAdvance(kWithoutPartner)));
    sg->addWidget(Label_osszeg = newLabel(settlement, QStringLiteral("Összeg"), toSettle, "Label_osszeg"), 0, 0);
    sg->addWidget(toSettle, 0, 1);
    sg->addWidget(Label_rendezetlen = newLabel(settlement, QStringLiteral("Rendezetlen"), remaining, "Label_rendezetlen"), 1, 0);
    sg->addWidget(remaining, 1, 1);
    auto* sb = new QHBoxLayout;
    for (QPushButton* b : {partnerToggle, newPartner, settleOn, settleFinish}) sb->addWidget(b);
    sg->addLayout(sb, 2, 0, 1, 2);
    return settlement;
}

// The bottom row.
void PostingPanel::buildBottomRow(QVBoxLayout* outer) {
    auto* bottom = new QHBoxLayout;
    QPushButton* record = Button1 = newButton(this, QStringLiteral("Rögzít"), "Button1", QStringLiteral("Adatok rögzítése"));
    QPushButton* finish = Button2 = newButton(this, QStringLiteral("Befejezés"), "Button2", QStringLiteral("Könyvelés befejezése"));
    QPushButton* drop = Button44 = newButton(this, QStringLiteral("Eldob"), "Button44", QStringLiteral("Jelenlegi könyvelés törlése"));
    auto* payable = CheckBox18 = new QCheckBox(QStringLiteral("Befizetendő ÁFA"), this);
    payable->setObjectName(QStringLiteral("CheckBox18"));
    auto* reclaimable = CheckBox19 = new QCheckBox(QStringLiteral("Levonható ÁFA"), this);
    reclaimable->setObjectName(QStringLiteral("CheckBox19"));
    for (QWidget* w : std::initializer_list<QWidget*>{record, finish, drop, payable, reclaimable}) bottom->addWidget(w);
    bottom->addStretch();
    outer->addLayout(bottom);
}

// Tab order: the screen from top to bottom, then the record's groups.
void PostingPanel::orderTabs() {
    // Tab runs through the screen from top to bottom and then through the record's groups. Hidden
    // widgets cannot take the focus, so the hidden groups are passed over while a document is
    // typed.
    const std::vector<QWidget*> order = {
        Edit77, Edit8, DBGrid1,                                                                            // the top, the choice
        Edit1, DateTimePicker2, DateTimePicker3, DateTimePicker4, DBLookupCombo1, Edit3, Button42, Edit2,  // the head
        DBLookupCombo2, Edit4, Edit6, Edit7, ComboBox3, CheckBox22, CheckBox1, Edit5, Button3, Button4,    // the items
        Button1, Button2, Button44, CheckBox18, CheckBox19,                                                // the bottom row
        Edit10, Button18, Button32, Button6, Button17,                                                     // Összevezetés
        ComboBox8, Button16, Button5,                                                                      // Munkaszám
        DBLookupCombo4, Button15, Button14,                                                                // 5-ös 8-as átvezetés
    };
    // Each step links one widget to the next, so the chain follows the vector exactly.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The amount fields take the amount keys and show a text that is not a whole
// number.
void PostingPanel::setUpAmountFields() {
    // The head gross, the three item amounts and the settlement amount share the workspace's
    // amount keys and the marking.
    for (QLineEdit* e : {Edit3, Edit4, Edit6, Edit7, Edit10}) {
        ws_.useAmountKeys(e);
        // The mark follows every text change, including those made by code, such as a recomputed
        // net.
        connect(e, &QLineEdit::textChanged, e, [e] { markAmount(e); });
    }
}

// The screen's handlers.
void PostingPanel::connectScreenHandlers() {
    connect(Edit1, &QLineEdit::textChanged, this, &PostingPanel::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &PostingPanel::Edit2Change);
    connect(Edit3, &QLineEdit::textChanged, this, &PostingPanel::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &PostingPanel::Edit4Change);
    connect(Edit5, &QLineEdit::textChanged, this, &PostingPanel::Edit5Change);
    connect(Edit6, &QLineEdit::textChanged, this, &PostingPanel::Edit6Change);
    connect(Edit7, &QLineEdit::textChanged, this, &PostingPanel::Edit7Change);
    connect(Edit8, &QLineEdit::textChanged, this, &PostingPanel::Edit8Change);
    // A partner clicked in the grid is chosen, whatever the search said.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this] {
        // Clicking a partner while choosing empties the search and hides its message, so
        // partnerSearchAgrees no longer objects to the row chosen.
        if (ws_.mode == modes::kChoosePartner) clearPartnerSearch();
    });
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &PostingPanel::DateTimePicker2Change);
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, &PostingPanel::DateTimePicker3Change);
    connect(DateTimePicker4, &QDateEdit::dateChanged, this, &PostingPanel::DateTimePicker4Change);
    connect(DBLookupCombo1, &QComboBox::editTextChanged, this, &PostingPanel::DBLookupCombo1Change);
    connect(DBLookupCombo2, &QComboBox::editTextChanged, this, &PostingPanel::DBLookupCombo2Change);
    // activated fires only on the user's choice, not on setCurrentIndex. This lets showItem set an
    // item's VAT type without recomputing its VAT.
    connect(ComboBox3, &QComboBox::activated, this, &PostingPanel::ComboBox3Change);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &PostingPanel::ScrollBar1Change);
    connect(Button42, &QPushButton::clicked, this, &PostingPanel::Button42Click);
    connect(Button3, &QPushButton::clicked, this, &PostingPanel::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &PostingPanel::Button4Click);
    connect(Button2, &QPushButton::clicked, this, &PostingPanel::Button2Click);
    connect(Button44, &QPushButton::clicked, this, &PostingPanel::Button44Click);
    // Escape does what "Eldob" does while the record waits for the user.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut is active while the focus is on the panel or any control inside it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Without a waiting session, Escape does nothing here. The Eldob button in that state
        // starts a new document.
        if (posting_session_) Button44Click();
    });
    connect(CheckBox18, &QCheckBox::clicked, this, &PostingPanel::CheckBox18Click);
    connect(CheckBox19, &QCheckBox::clicked, this, &PostingPanel::CheckBox19Click);
    // The filter object is parented to the panel, so it is destroyed with it.
    auto* events = new ScreenEvents(this);
    for (QObject* o : std::initializer_list<QObject*>{Button42, DBGrid1, Edit2, DBLookupCombo1, DBLookupCombo2})
        o->installEventFilter(events);
}

// The posting record's handlers.
void PostingPanel::connectRecordHandlers() {
    connect(Button1, &QPushButton::clicked, this, &PostingPanel::Button1Click);
    connect(Button6, &QPushButton::clicked, this, &PostingPanel::Button6Click);
    connect(Button18, &QPushButton::clicked, this, &PostingPanel::Button18Click);
    connect(Button17, &QPushButton::clicked, this, &PostingPanel::Button17Click);
    connect(Button32, &QPushButton::clicked, this, &PostingPanel::Button32Click);
    connect(Button16, &QPushButton::clicked, this, &PostingPanel::Button16Click);
    connect(Button5, &QPushButton::clicked, this, &PostingPanel::Button5Click);
    connect(Button15, &QPushButton::clicked, this, &PostingPanel::Button15Click);
    connect(Button14, &QPushButton::clicked, this, &PostingPanel::Button14Click);
    connect(Edit10, &QLineEdit::textChanged, this, &PostingPanel::Edit10Change);
    // A double-clicked grid row goes to DBGrid1DblClick.
    connect(DBGrid1, &DbGrid::rowDoubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(DBLookupCombo4, &QComboBox::editTextChanged, this, &PostingPanel::DBLookupCombo4Change);
}

// The account boxes list what the chart lets through.
void PostingPanel::connectAccountBoxes() {
    // Whenever the chart reports a change, all three account boxes are rebuilt from it and keep
    // their typed text.
    connect(&ws_.Table2, &TableComponent::changed, this, [this] {
        for (QComboBox* box : {DBLookupCombo1, DBLookupCombo2, DBLookupCombo4}) fillLookupBox(box, ws_.Table2);
    });
}

// ---------------------------------------------------------------- opening

namespace {

// Positions the chart at the nearest account at or after value, in account
// order; past the last account, on the last.
void positionChart(TableComponent& chart, const QString& value) {
    // With the chart closed nothing moves, and currentAccountPostable then lets every account
    // through.
    if (!chart.isOpen()) return;
    // The order is switched to account numbers only when another order is active.
    if (chart.tag() != kNumberOrder) chart.setTag(kNumberOrder);
    if (!chart.seek(value.toStdString())) chart.last();
}

// Whether the chart's current account may be posted to; with no current
// account there is nothing to refuse.
bool currentAccountPostable(const TableComponent& chart) {
    // The check reads whatever account positionChart last left the chart on. It therefore matches
    // the box only after the box's Change handler has run on its present text.
    if (!chart.isOpen() || !chart.hasRecord()) return true;
    return chart.get("konyvelhet").asBool();
}

}  // namespace

void PostingPanel::Knyvels1Click() {
    // 1. The panels hidden; panelki opens the journal again when it is open on the company's.
    const auto journalFile = ws_.companyFile(qs(layout::kJournal));
    ws_.panelki();
    try {
        // The journal is opened shared, and only when Table1 is not already on that file and the
        // file resolves. A failure is reported and the screen still opens, but no next number is
        // found.
        if (!ws_.Table1.pointsAt(journalFile) && tables::resolvePath(journalFile)) {
            ws_.Table1.openFile(journalFile, tables::OpenMode::Shared, {}, layout::journalTags());
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    show();
    Button1->show();
    Button44->show();
    // "N" keeps the amount handlers idle while the fields are cleared below; konyveles sets "I"
    // again.
    amount_sync = QStringLiteral("N");

    // 2. The partner grid.
    auto* grid = DBGrid1;
    // Partner columns: name, tax number and address, with their widths in pixels.
    grid->bind(&ws_.Table3, {{QStringLiteral("Név"), QStringLiteral("jonev"), 250},
                         {QStringLiteral("Adószám"), QStringLiteral("adoszam"), 100},
                         {QStringLiteral("Cím"), QStringLiteral("jocim"), 350}});

    // 3. The entry groups shown, the record's groups and the VAT pair hidden.
    GroupBox1->show();
    GroupBox2->show();
    // Only the head and item groups are shown. The settlement, job and transfer groups and the two
    // VAT marks stay hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox3, GroupBox4, GroupBox5, CheckBox18, CheckBox19}) w->hide();

    // 4. The fields emptied; the VAT type, the two marks and the dates stay.
    Edit1->clear();
    // Clearing the account boxes fires their Change handlers, which write into the old buffer;
    // konyveles replaces that buffer afterwards.
    DBLookupCombo1->setEditText(QString());
    Edit3->clear();
    Edit2->clear();
    DBLookupCombo2->setEditText(QString());
    for (QLineEdit* e : {Edit4, Edit6, Edit7, Edit5}) e->clear();
    Button42->setText(kCredit);
    auto* jobs = ComboBox8;
    jobs->clear();
    // The job list is refilled from the workspace each time, with no job chosen.
    jobs->addItems(ws_.job_items);
    jobs->setCurrentIndex(-1);
    grid->hide();
    Label15->hide();
    Edit8->hide();
    Label_nincs_partner->hide();
    // The item caption of the record is no part of a new document: hidden
    // from the first posting on, so the fields stand where they stand later.
    Label99->hide();
    // The hidden search row and grid give up their space, so the entry groups move up.
    keepPartnerGridPlace(false);

    // 5.
    ws_.mode = modes::kPosting;

    // 6. The current month.
    QString month;
    try {
        // The settings are opened exclusively, just long enough to read the current month. On a
        // failure the month field stays empty.
        ws_.Table4.openFile(ws_.companyFile(qs(layout::kSettings)), tables::OpenMode::Exclusive);
        month = QString::number(books::currentMonth(ws_.Table4.table()));
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    // The settings are closed and their file forgotten whether or not the read worked, so the
    // exclusive hold ends here on both paths.
    ws_.Table4.close();
    ws_.Table4.clearFile();
    Edit66->setText(month);

    // 7. and 9. The journal's last line: the next number and its text.
    QString next;
    // last_description is emptied first, so a journal with no lines leaves nothing for the double
    // click on the head text to restore.
    last_description.clear();
    if (ws_.Table1.isOpen()) {
        tables::Table& t = ws_.Table1.table();
        if (const auto last = books::lastLine(t)) {
            // The next number is one past the last line's number: a last line numbered 41 shows
            // 42.
            next = QString::number(t.get(*last, "iktatoszam").asInt() + 1);
            last_description = QString::fromStdString(t.get(*last, "megnevezes").asText()).trimmed();
        }
    }
    Edit67->setText(next);

    // 8. Only postable accounts, in account order.
    try {
        if (ws_.Table2.isOpen()) {
            // While a posting is entered, the chart is in account order and lists postable
            // accounts only. A failure is reported and the chart keeps its previous state.
            ws_.Table2.setTag(kNumberOrder);
            ws_.Table2.setFilter(kPostableFilter);
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }

    // 10.
    konyveles();
}

void PostingPanel::konyveles() {
    // The record's state starts afresh for each document unless running_ is set.
    if (!running_) record_ = {};
    Edit1->setFocus();
    Button2->show();

    // The journal in physical order, with what other workplaces wrote, on its last line.
    QString number = QStringLiteral("1");
    // The number falls back to 1 when the journal is closed or empty, when its last line has no
    // number, or when reading it fails.
    try {
        if (ws_.Table1.isOpen()) {
            ws_.Table1.setTag({});
            ws_.Table1.refresh();
            ws_.Table1.last();
            const auto last = books::lastLine(ws_.Table1.table());
            if (last && !ws_.Table1.table().get(*last, "iktatoszam").isNull())
                number = QString::number(ws_.Table1.table().get(*last, "iktatoszam").asInt() + 1);
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }

    // From here on, the amount handlers may recompute one another.
    amount_sync = QStringLiteral("I");
    // The fresh buffer has two rows: row 0 for the head and row 1 for the single item every
    // document starts with.
    posting_lines.assign(2, emptyRow());
    Edit77->clear();

    auto* scroll = ScrollBar1;
    {
        // The only item is shown from the empty fields; nothing to load.
        const QSignalBlocker block(scroll);
        scroll->setRange(0, 0);
    }
    // current_line is the buffer row of the shown item, that is, the scroll value plus one.
    current_line = 1;
    Label20->setText(QStringLiteral("1/1"));

    posting::Row& head = posting_lines[0];
    head[posting::entry_no] = number;
    head[posting::document_date] = DateTimePicker2->date().toString(kDateFormat);
    // The spare date starts as the document date; DateTimePicker1Change overwrites it on every
    // row.
    head[posting::spare_date] = head[posting::document_date];
    head[posting::performance_date] = DateTimePicker3->date().toString(kDateFormat);
    head[posting::due_date] = DateTimePicker4->date().toString(kDateFormat);
    posting::Row& item = posting_lines[1];
    // The item copies the head's number and dates. The document number reaches it through
    // Edit1Change, which writes every row.
    for (posting::Column c : {posting::entry_no, posting::document_date, posting::spare_date, posting::performance_date,
                              posting::due_date})
        item[c] = head[c];
}

// ---------------------------------------------------------------- amounts

namespace {

// The rate of the chosen VAT type; nullopt with none chosen.
std::optional<int> chosenRate(const QComboBox* vatType) {
    const int i = vatType->currentIndex();
    // Both -1 (nothing chosen) and any index past the type list give nullopt.
    if (i < 0 || static_cast<size_t>(i) >= Workspace::vat_types().size()) return std::nullopt;
    return books::vatRate(Workspace::vat_types()[static_cast<size_t>(i)].code);
}

}  // namespace

// The code of the VAT type whose rate just computed the shown item's VAT:
// an item must never carry VAT without the code that computed it, or it drops
// out of the VAT lists.
static void storeChosenVatCode(PostingPanel& f) {
    auto* box = f.ComboBox3;
    // Nothing is stored when no type is chosen or when no item row is shown.
    if (box->currentIndex() < 0) return;
    if (posting::Row* row = itemRow(f.posting_lines, f.current_line))
        (*row)[posting::vat_code] = Workspace::vat_types()[static_cast<size_t>(box->currentIndex())].code;
}

// The gross, net and VAT fields into the shown item.
static void storeItemAmounts(PostingPanel& f) {
    // The texts are stored as typed, wrong amounts included; the marking shows which ones are
    // wrong.
    if (posting::Row* row = itemRow(f.posting_lines, f.current_line)) {
        (*row)[posting::gross] = f.Edit4->text();
        (*row)[posting::net] = f.Edit6->text();
        (*row)[posting::vat] = f.Edit7->text();
    }
}

void PostingPanel::Edit4Change() {
    // The handler runs only while amount_sync is "I". It sets "N" for its own duration, so the
    // fields it changes do not re-enter Edit6Change or Edit7Change, and then restores the previous
    // value.
    if (amount_sync != QStringLiteral("I")) return;
    const QString previous = amount_sync;
    amount_sync = QStringLiteral("N");
    QLineEdit* vat = Edit7;
    // A gross that is no whole number changes nothing else.
    if (const std::optional<int64_t> gross = amountIn(Edit4)) {
        // With a VAT type chosen, the VAT is recomputed from the gross and the type's code is
        // stored. Without one, the VAT field keeps what it holds.
        if (const std::optional<int> rate = chosenRate(ComboBox3)) {
            vat->setText(QString::number(posting::vatFromGross(*gross, *rate)));
            storeChosenVatCode(*this);
        }
        // The net is the gross less the VAT field: a gross of 1270 with 270 in the VAT field gives
        // a net of 1000. A VAT field that is not a whole number leaves the net untouched.
        if (const std::optional<int64_t> v = amountIn(vat)) Edit6->setText(QString::number(*gross - *v));
    }
    storeItemAmounts(*this);
    amount_sync = previous;
}

void PostingPanel::Edit6Change() {
    if (amount_sync != QStringLiteral("I")) return;
    const QString previous = amount_sync;
    amount_sync = QStringLiteral("N");
    QLineEdit* vat = Edit7;
    if (const std::optional<int64_t> net = amountIn(Edit6)) {
        if (const std::optional<int> rate = chosenRate(ComboBox3)) {
            // The VAT comes from vatFromNet when a type is chosen, and the gross then becomes net
            // plus VAT: a net of 1000 with 270 VAT gives a gross of 1270.
            vat->setText(QString::number(posting::vatFromNet(*net, *rate)));
            storeChosenVatCode(*this);
        }
        if (const std::optional<int64_t> v = amountIn(vat)) Edit4->setText(QString::number(*net + *v));
    }
    storeItemAmounts(*this);
    amount_sync = previous;
}

void PostingPanel::Edit7Change() {
    if (amount_sync != QStringLiteral("I")) return;
    const QString previous = amount_sync;
    amount_sync = QStringLiteral("N");
    QLineEdit* gross = Edit4;
    QLineEdit* net = Edit6;
    // A typed VAT moves the net when the gross is not zero, and otherwise moves the gross. Gross
    // 1270 with VAT 300 gives a net of 970; gross 0, net 1000 and VAT 300 give a gross of 1300.
    // Both cases need the VAT and the gross to be whole numbers.
    const std::optional<int64_t> vat = amountIn(Edit7);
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

void PostingPanel::ComboBox3Change() {
    auto* box = ComboBox3;
    const std::optional<int> rate = chosenRate(box);
    // Without a rate, nothing changes on the screen or in the buffer.
    if (!rate) return;
    QLineEdit* vat = Edit7;
    const std::optional<int64_t> gross = amountIn(Edit4);
    const std::optional<int64_t> net = amountIn(Edit6);
    // The VAT field's own handler follows (amount_sync is left as it is).
    if (gross && net) {
        // A nonzero gross sets the VAT from the gross at the new rate. With the gross and net both
        // 0 and a zero rate, the VAT becomes 0.
        if (*gross != 0)
            vat->setText(QString::number(posting::vatFromGross(*gross, *rate)));
        else if (*net != 0)
            vat->setText(QString::number(*gross - *net));
        else if (*rate == 0)
            vat->setText(QStringLiteral("0"));
    }
    // The gross and the chosen type's code are written to the shown item even when no amount
    // changed.
    if (posting::Row* row = itemRow(posting_lines, current_line)) {
        (*row)[posting::gross] = Edit4->text();
        (*row)[posting::vat_code] = Workspace::vat_types()[static_cast<size_t>(box->currentIndex())].code;
    }
}

void PostingPanel::Edit3Change() {
    // The head's gross and net both take the head amount as typed.
    const QString text = Edit3->text();
    if (posting_lines.empty()) return;
    posting_lines[0][posting::gross] = text;
    posting_lines[0][posting::net] = text;
    // While there is a single item and the reverse-charge mark is off, the item's gross follows
    // the head amount, and through Edit4Change so do its VAT and net. Once a second item exists,
    // each item's gross is typed on its own.
    if (posting_lines.size() == 2 && !CheckBox22->isChecked()) Edit4->setText(text);
}

// ---------------------------------------------------------------- texts and dates

void PostingPanel::Edit1Change() { setEveryRow(posting_lines, posting::document_no, Edit1->text()); }

void PostingPanel::Edit2Change() {
    if (posting_lines.empty()) return;
    const QString text = Edit2->text();
    QLineEdit* itemText = Edit5;
    // The item text follows the head text only while the two were equal before this change. An
    // item text edited by hand stops following.
    if (posting_lines[0][posting::description] == itemText->text()) itemText->setText(text);
    posting_lines[0][posting::description] = text;
}

// last_description is set by Knyvels1Click from the journal's last line and is empty when there is
// none.
void PostingPanel::Edit2DblClick() { Edit2->setText(last_description); }

void PostingPanel::Edit5Change() {
    // Only the shown item is written; with no item row, nothing is.
    if (posting::Row* row = itemRow(posting_lines, current_line)) (*row)[posting::description] = Edit5->text();
}

// A picker set from code fires nothing: the cascade calls the handlers itself.
static void setPicker(QDateEdit* picker, const QDate& date) {
    const QSignalBlocker block(picker);
    picker->setDate(date);
}

void PostingPanel::DateTimePicker1Change() {
    // The spare date takes the document date on every row before the usual date cascade runs.
    setEveryRow(posting_lines, posting::spare_date, DateTimePicker2->date().toString(kDateFormat));
    DateTimePicker2Change();
}

void PostingPanel::DateTimePicker2Change() {
    const QDate date = DateTimePicker2->date();
    setEveryRow(posting_lines, posting::document_date, date.toString(kDateFormat));
    // Each later date is reset to the earlier one and its handler is called by hand, because
    // setPicker blocks the picker's own signal. A new document date moves the performance and due
    // dates with it; a new performance date moves only the due date.
    setPicker(DateTimePicker3, date);
    DateTimePicker3Change();
    setPicker(DateTimePicker4, date);
    DateTimePicker4Change();
}

void PostingPanel::DateTimePicker3Change() {
    const QDate date = DateTimePicker3->date();
    setEveryRow(posting_lines, posting::performance_date, date.toString(kDateFormat));
    setPicker(DateTimePicker4, date);
    DateTimePicker4Change();
}

void PostingPanel::DateTimePicker4Change() {
    setEveryRow(posting_lines, posting::due_date, DateTimePicker4->date().toString(kDateFormat));
}

// ---------------------------------------------------------------- accounts

void PostingPanel::DBLookupCombo1Change() {
    const QString value = lookupValue(DBLookupCombo1);
    try {
        // Moving the chart is what lets DBLookupCombo1Exit check the account. A failure to move it
        // is reported, and the buffer is still updated.
        positionChart(ws_.Table2, value);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    if (posting_lines.empty()) return;
    posting_lines[0][posting::account] = value;
    // The head's account is every item's contra account, so each item row follows it.
    for (size_t i = 1; i < posting_lines.size(); ++i) posting_lines[i][posting::contra_account] = value;
}

void PostingPanel::DBLookupCombo2Change() {
    const QString value = lookupValue(DBLookupCombo2);
    try {
        positionChart(ws_.Table2, value);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    // When the scroll bar shows an item other than current_line, the handler only brings
    // current_line up to date and writes no account.
    const int shown = ScrollBar1->value() + 1;
    if (shown != current_line) {
        current_line = shown;
        return;
    }
    if (posting::Row* row = itemRow(posting_lines, current_line)) (*row)[posting::account] = value;
}

void PostingPanel::DBLookupCombo1Exit() {
    auto* box = DBLookupCombo1;
    // A head account that the chart marks as not postable is refused and the focus is kept in the
    // box. An empty box is let go.
    if (!currentAccountPostable(ws_.Table2) && !lookupValue(box).isEmpty()) {
        platform::dialogs::message(ws_.mainWindow(), kNotPostable);
        box->setFocus();
    } else {
        box->hidePopup();
    }
}

void PostingPanel::DBLookupCombo2Exit() {
    auto* box = DBLookupCombo2;
    // The item box applies the same check, without the exception for an empty box.
    if (!currentAccountPostable(ws_.Table2)) {
        platform::dialogs::message(ws_.mainWindow(), kNotPostable);
        box->setFocus();
    } else {
        box->hidePopup();
    }
}

// ---------------------------------------------------------------- items

static void showItemNumber(PostingPanel& f) {
    // Items are the rows after the head. A three-row buffer with scroll value 1 shows "2/2"; the
    // count never goes below 0.
    const int items = static_cast<int>(f.posting_lines.size()) - 1;
    f.Label20->setText(QString::number(f.ScrollBar1->value() + 1) + QLatin1Char('/') + QString::number(std::max(items, 0)));
}

void PostingPanel::showItem(int row) {
    const posting::Row* item = itemRow(posting_lines, row);
    if (!item) return;
    const posting::Row r = *item;  // the handlers below write into the buffer
    QLineEdit* amounts[] = {Edit4, Edit6, Edit7};
    {
        // The signals are blocked, so loading runs no amount cascade and writes nothing back. The
        // blocked textChanged also skips the marking, so markAmount is called by hand below.
        const QSignalBlocker g(amounts[0]), n(amounts[1]), v(amounts[2]);
        amounts[0]->setText(r[posting::gross]);
        amounts[1]->setText(r[posting::net]);
        amounts[2]->setText(r[posting::vat]);
    }
    for (QLineEdit* e : amounts) markAmount(e);
    Edit5->setText(r[posting::description]);
    // When no type's code matches the stored one, the box keeps its current choice.
    const auto& types = Workspace::vat_types();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].code == r[posting::vat_code]) ComboBox3->setCurrentIndex(static_cast<int>(i));
    // The account box's handler positions the chart on the account.
    auto* account = DBLookupCombo2;
    // setEditText emits editTextChanged only when the text actually changes, so with an equal text
    // the handler is called directly.
    if (account->currentText() == r[posting::account])
        DBLookupCombo2Change();
    else
        account->setEditText(r[posting::account]);
}

void PostingPanel::Button3Click() {
    auto* vatType = ComboBox3;
    // A VAT type is required first; the user is told so and the list is opened.
    if (vatType->currentIndex() < 0) {
        platform::dialogs::message(ws_.mainWindow(), kNoVatType);
        vatType->setFocus();
        vatType->showPopup();
        return;
    }
    if (posting_lines.empty()) return;
    // rest is the head gross less the gross of every item. A head of 10000 with one item of 6000
    // gives 4000 for the new item; it is 0 or negative once the items cover the head.
    int64_t rest = posting::amountOf(posting_lines[0][posting::gross]);
    for (size_t i = 1; i < posting_lines.size(); ++i) rest -= posting::amountOf(posting_lines[i][posting::gross]);

    posting_lines.push_back(emptyRow());
    const int items = static_cast<int>(posting_lines.size()) - 1;
    auto* scroll = ScrollBar1;
    // The new value lies past the old maximum, so setValue emits valueChanged. ScrollBar1Change
    // then makes the new row current and shows it empty before it is filled below.
    scroll->setMaximum(items - 1);
    scroll->setValue(items - 1);  // shows the new, empty item
    showItemNumber(*this);

    const posting::Row& head = posting_lines[0];
    posting::Row& item = posting_lines.back();
    for (posting::Column c : {posting::entry_no, posting::document_date, posting::document_no, posting::spare_date,
                              posting::performance_date, posting::due_date})
        item[c] = head[c];
    // The new item's contra account is the head account, and its VAT code is that of the chosen
    // type.
    item[posting::contra_account] = head[posting::account];
    item[posting::vat_code] = Workspace::vat_types()[static_cast<size_t>(vatType->currentIndex())].code;
    // The partner is taken from the partner table's current record, when there is one.
    if (ws_.Table3.isOpen() && ws_.Table3.hasRecord()) {
        item[posting::partner_code] = ws_.Table3.text("partnerkod");
        item[posting::partner_name] = ws_.Table3.text("nev");
    }

    // Setting the gross runs Edit4Change, which computes the VAT and net at the chosen rate and
    // stores them. ComboBox3Change then stores the gross and the type's code once more.
    Edit4->setText(QString::number(rest));
    ComboBox3Change();
    DBLookupCombo2->setFocus();
}

void PostingPanel::Button4Click() {
    // With only the head row, there is nothing to remove.
    if (posting_lines.size() <= 1) return;
    auto* scroll = ScrollBar1;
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
    // The shown item is erased; the clamp keeps the index within the item rows.
    posting_lines.erase(posting_lines.begin() + std::clamp<int>(shown, 1, static_cast<int>(posting_lines.size()) - 1));
    const int items = static_cast<int>(posting_lines.size()) - 1;
    // The shown position moves back one, but not below the first item. With three items and the
    // second shown (value 1), the second is erased and the first is shown, with current_line 1.
    // Erasing the first item shows the one that followed it.
    const int position = std::max(scroll->value() - 1, 0);
    {
        const QSignalBlocker block(scroll);
        scroll->setMaximum(items - 1);
        scroll->setValue(position);
    }
    // The scroll signal was blocked, so current_line, the caption and the fields are set by hand.
    current_line = position + 1;
    showItemNumber(*this);
    showItem(current_line);
}

void PostingPanel::ScrollBar1Change() {
    // This is the path both the user's scrolling and Button3Click's setValue take to show an item.
    current_line = ScrollBar1->value() + 1;
    showItemNumber(*this);
    showItem(current_line);
}

// ---------------------------------------------------------------- the rest

void PostingPanel::Button42Click() { focusNext(Button42); }

void PostingPanel::Edit8Change() {
    // With the partner table closed, typing searches nothing.
    if (!ws_.Table3.isOpen()) return;
    auto* grid = DBGrid1;
    const QString typed = Edit8->text().trimmed();
    // Repaints are held off while locate moves the partner table. They are turned back on on both
    // paths, before the error dialog on a failure.
    grid->setUpdatesEnabled(false);
    bool found = true;
    try {
        // The match is a prefix match with case ignored: typing "kov" finds a partner whose name
        // begins "Kov".
        found = ws_.Table3.locate({{"nev", tables::Value(typed.toStdString())}}, {.prefix = true, .ignoreCase = true});
    } catch (const std::exception& e) {
        grid->setUpdatesEnabled(true);
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    grid->setUpdatesEnabled(true);
    // No match: the partner stays where it was, and the screen says so.
    Label_nincs_partner->setText(found ? QString()
                                       : QStringLiteral("Nincs %1 kezdetű nevű partner").arg(platform::quotedValue(typed)));
    Label_nincs_partner->setVisible(!found);
}

void PostingPanel::keepPartnerGridPlace(bool keep) {
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid1, Edit8, Label15, Label_nincs_partner}) {
        QSizePolicy policy = w->sizePolicy();
        // With keep true, the hidden search row and grid keep their space in the layout; with
        // false, the controls below move up.
        policy.setRetainSizeWhenHidden(keep);
        w->setSizePolicy(policy);
    }
}

void PostingPanel::clearPartnerSearch() {
    // The blocker keeps Edit8Change from running, so emptying the field does not move the partner
    // table.
    const QSignalBlocker quiet(Edit8);
    Edit8->clear();
    Label_nincs_partner->hide();
}

bool PostingPanel::partnerSearchAgrees() {
    const QString typed = Edit8->text().trimmed();
    // There is no objection when nothing is typed or when the partner toggle shows the caption
    // "Rögzítés partnerre".
    if (typed.isEmpty() || Button18->text() == QStringLiteral("Rögzítés partnerre")) return true;
    const QString chosen = ws_.Table3.hasRecord() ? ws_.Table3.text("nev").trimmed() : QString();
    // The search agrees when the chosen partner's trimmed name begins with the typed text, case
    // ignored.
    if (!chosen.isEmpty() && chosen.startsWith(typed, Qt::CaseInsensitive)) return true;
    // Which of the two reasons the message gives depends on whether the last search found no name
    // at all.
    const bool missed = Label_nincs_partner->isVisible();
    platform::dialogs::message(
        ws_.mainWindow(), QStringLiteral("A keresett %1 nem a kijelölt partner (%2): %3.\n"
                             "Válassza ki a partnert a listából (kattintson rá), vagy vegye fel az „Új partner” gombbal, "
                             "vagy törölje a keresett szöveget; partner nélkül a „Rögzítés partner nélkül” gombbal "
                             "rögzíthet.")
                  .arg(platform::quotedValue(typed), chosen.isEmpty() ? QStringLiteral("nincs") : platform::quotedValue(chosen),
                       missed ? QStringLiteral("nincs ilyen kezdetű nevű partner")
                              : QStringLiteral("a kijelölt partner neve nem így kezdődik")));
    return false;
}

void PostingPanel::DBGrid1KeyDown() { Button32Click(); }

void PostingPanel::Button32Click() {
    // Both the Insert key in the grid and the "Új partner" button come here. Nothing happens when
    // no callback is set.
    if (new_partner) new_partner();
}

void PostingPanel::Button2Click() {
    Button1->show();
    // Finishing puts back the partner toggle's caption, hides the record's parts, clears the
    // journal's and chart's filters, sets the idle mode and hides the panels.
    Button18->setText(kWithoutPartner);
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid1, GroupBox3, GroupBox4, GroupBox5, Label15, Edit8,
                                                      Label_nincs_partner})
        w->hide();
    ws_.Table1.clearFilter();
    ws_.mode = modes::kIdle;
    ws_.Table2.clearFilter();
    ws_.panelki();
}

void PostingPanel::Button44Click() {
    // While the record waits for the user, the posting is abandoned: nothing
    // is written and the document stays on the screen.  Otherwise the
    // document is dropped for a new one.
    if (posting_session_) {
        ws_.mode = modes::kPosting;  // ends the record's wait
        advance(flow::Event::Abandoned);
        return;
    }
    // Without a session, the document is dropped and Knyvels1Click reopens and clears everything
    // for a new one.
    Knyvels1Click();
}

// A click on either VAT mark sets the other to the opposite state.
void PostingPanel::CheckBox18Click() { CheckBox19->setChecked(!CheckBox18->isChecked()); }

void PostingPanel::CheckBox19Click() { CheckBox18->setChecked(!CheckBox19->isChecked()); }

int64_t PostingPanel::pendingOn(uint32_t record) const {
    // The result is 0 when no posting session is waiting.
    return posting_session_ ? posting_session_->pendingOn(record) : 0;
}

void PostingPanel::takePartner(const QString& code, const QString& name) {
    // A negative current_line writes to the head row. A current_line past the end grows the buffer
    // with empty rows: current_line 3 on a two-row buffer grows it to four rows.
    const size_t line = static_cast<size_t>(std::max(current_line, 0));
    if (posting_lines.size() <= line) posting_lines.resize(line + 1);
    posting_lines[line][posting::partner_code] = code;
    posting_lines[line][posting::partner_name] = name;
}

}  // namespace posting
