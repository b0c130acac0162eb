// The posting record: "Rögzít" turns the posting buffer into journal lines.
// Its states and their order are posting_flow's; here each action of a step
// is performed and its outcome turned into the next event.  One loop
// (advance) runs the record: it goes on by itself through the items and the
// end, and waits for the user (on `mode`) in the partner choice, the
// open-item choice and the transfer box; the buttons of those waits give it
// their event and never run the record themselves.  The job box is the one
// stop where the loop returns: its buttons start it again.
// Every line and every settlement waits in a posting session until the end,
// where the posting is written whole; a record that does not finish leaves
// the journal as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "platform/quoted_text.h"
#include "books/journal.h"
#include "books/links.h"
#include "platform/dialogs.h"
#include "posting/posting_flow.h"
#include "posting/posting_logic.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "company/chart_logic.h"
#include "posting/posting_screen.h"
#include "posting/posting_session.h"
#include "workspace/db_grid.h"
#include "workspace/workspace.h"

namespace posting {

namespace {

using platform::qs;

bool beginsWith(const QString& text, const QString& prefix) { return !prefix.isEmpty() && text.startsWith(prefix); }

// The account of a lookup box: the number its text begins with.
QString lookupAccount(const QComboBox* box) {
    if (!box) return {};
    // What the box shows: a choice from the list puts its number there, and
    // a number typed over a chosen item is the user's.
    const QString typed = box->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
    if (!typed.isEmpty()) return typed;
    return box->currentData().toString();
}

}  // namespace

QWidget* PostingPanel::checkedField(Field field) const {
    switch (field) {
        case Field::None: return nullptr;
        case Field::DocumentNo: return Edit1;
        case Field::PreviousDocument: return Edit77;
        case Field::HeadDescription: return Edit2;
        case Field::HeadAmount: return Edit3;
        case Field::ItemDescription: return Edit5;
        case Field::ItemNet: return Edit6;
        case Field::ItemVat: return Edit7;
    }
    return nullptr;
}

bool PostingPanel::headDebit() const { return Button42->text() == QStringLiteral("Tartozik"); }

bool PostingPanel::switchOn(const char* key) const {
    return ws_.ini_beolvas(QStringLiteral("[KIEGESZITOK]"), QString::fromUtf8(key)) == QStringLiteral("I");
}

// ---------------------------------------------------------------- the run

void PostingPanel::Button1Click() {
    Button2->hide();
    // While the record waits for the user, "Eldob" abandons the posting.
    Button44->setVisible(posting_session_ != nullptr);
    advance(flow::Event::Record);
}

void PostingPanel::advance(flow::Event event) {
    if (running_) {  // the record waits for the user: it takes the event when its wait ends
        pending_ = event;
        return;
    }
    running_ = true;
    std::optional<flow::Event> next = event;
    bool waited = false;  // next is what ended a wait
    try {
        while (next) {
            const flow::Record from = record_;
            const flow::Step s = flow::step(from, *next, factsFor(from, *next));
            if (!s.taken) {
                // A button out of turn ended the wait: the record waits on where it is.
                if (!waited) break;
                ws_.mode = flow::modeOf(record_.state);
                next = waitForUser();
                continue;
            }
            record_ = s.next;
            next = perform(s);
            if (record_.state != from.state) enter(from.state);
            if (s.action != flow::Action::DropRecord) ws_.mode = flow::modeOf(record_.state);
            waited = !next && flow::waitsForUser(record_.state);
            if (next) continue;
            if (flow::goesOnByItself(record_.state)) next = flow::Event::Next;
            else if (waited) next = waitForUser();
        }
    } catch (const std::exception& e) {
        // Nothing of the posting reached the journal; the document is kept.
        record_ = {};
        returnToDocument();
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    running_ = false;
}

std::optional<flow::Event> PostingPanel::waitForUser() {
    pending_.reset();
    if (!ws_.waitWhileMode(flow::modeOf(record_.state))) return flow::Event::Closing;
    if (pending_) return std::exchange(pending_, std::nullopt);
    return flow::Event::EndedElsewhere;  // another screen changed `mode`
}

flow::Facts PostingPanel::factsFor(const flow::Record& at, flow::Event event) const {
    flow::Facts f;
    switch (event) {
    case flow::Event::DocumentReady:
        f.jobAsked = std::any_of(posting_lines.begin(), posting_lines.end(),
                                 [](const Row& row) { return takesJob(row[account]); }) &&
                     switchOn("utókalkuláció");
        break;
    case flow::Event::Next:
        if (at.state != flow::State::Items) break;
        f.items = static_cast<int>(posting_lines.size()) - 1;
        if (at.item <= f.items) {
            f.itemAsksPartner = current_accounts_ && qualifiesForPartner(posting_lines[static_cast<size_t>(at.item)],
                                                                         ws_.customer_account, ws_.supplier_account);
        } else {
            f.transferDue = switchOn("5-ös 8-ra átkönyvelés") && transferItem(posting_lines);
            // The account of the settings row when it is a postable class 8 account of the chart.
            const QString account8 = ws_.transfer_account_8.trimmed();
            f.transferAutomatic = f.transferDue && account8.toLongLong() > 0 &&
                                  chart::isTransferAccount(ws_.Table2.table(), account8);
        }
        break;
    case flow::Event::PartnerTaken:
        f.withoutPartner = Button18->text() == QStringLiteral("Rögzítés partnerre");
        break;
    case flow::Event::Settled:
        f.remainingBefore = remaining_before_;
        break;
    default:
        break;
    }
    return f;
}

std::optional<flow::Event> PostingPanel::perform(const flow::Step& s) {
    using flow::Action;
    switch (s.action) {
    case Action::None:
        break;
    case Action::CheckDocument:
        return checkDocument();
    case Action::KeepDocument:
        // Nothing was written: the document stays as it was, with its buttons.
        for (QWidget* b : std::initializer_list<QWidget*>{Button2, Button44}) b->show();
        break;
    case Action::ReturnToDocument:
        returnToDocument();
        if (!failure_.isEmpty()) platform::dialogs::error(ws_.mainWindow(), std::exchange(failure_, QString()));
        break;
    case Action::WriteHead:
        writeHead();
        break;
    case Action::TakeJob:
        takeJob();
        break;
    case Action::AskPartner:
        beginItem(s.item);
        break;
    case Action::WriteItemAlone:
        beginItem(s.item);
        writeItem(s.item);
        break;
    case Action::TakePartner: {
        Row& item = posting_lines[static_cast<size_t>(s.item)];
        item[partner_code] = ws_.Table3.text("partnerkod").trimmed();
        item[partner_name] = ws_.Table3.text("nev");
        break;
    }
    case Action::TrySettle:
        return trySettle(s.item);
    case Action::ShowRemaining:
        ws_.mode = modes::kChooseOpenItem;
        Edit9->setText(QString::number(remaining_before_ - settle_tried_));
        Edit10->setText(QStringLiteral("0"));
        break;
    case Action::WriteItem:
        writeItem(s.item);
        break;
    case Action::TransferAutomatically: {
        ws_.liftRestriction();
        showTransferBox();
        const QString account8 = ws_.transfer_account_8.trimmed();
        const int at = DBLookupCombo4->findData(account8);
        if (at >= 0) DBLookupCombo4->setCurrentIndex(at);
        else DBLookupCombo4->setEditText(account8);
        writeTransfer();
        break;
    }
    case Action::WriteTransfer:
        writeTransfer();
        break;
    case Action::Commit:
        return commit();
    case Action::NewDocument:
        newDocument();
        break;
    case Action::DropRecord:
        // The program is closing, or another screen ended the wait: nothing is written.
        posting_session_.reset();
        ws_.liftRestriction();
        break;
    }
    return std::nullopt;
}

// What a state shows when the record comes into it from another one.
void PostingPanel::enter(flow::State from) {
    switch (record_.state) {
    case flow::State::JobChoice:
        ComboBox8->setCurrentIndex(-1);
        for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, GroupBox3}) w->hide();
        GroupBox4->show();
        ws_.restrictTo({this});  // until the job box's buttons go on
        break;
    case flow::State::Items:
        for (QWidget* w : std::initializer_list<QWidget*>{GroupBox3, GroupBox4, GroupBox5}) w->hide();
        ws_.mode = modes::kPostingItems;
        break;
    case flow::State::PartnerChoice:
        showPartnerChoice(record_.item);
        break;
    case flow::State::OpenItemChoice:
        showOpenItems(record_.item);
        break;
    case flow::State::Transfer:
        ws_.liftRestriction();
        showTransferBox();
        ws_.Table2.setFilter("((szamlaszam>=8) and (szamlaszam<9))");
        DBLookupCombo4->setCurrentIndex(-1);
        DBLookupCombo4->setEditText({});
        ws_.restrictTo({this});
        break;
    case flow::State::Finish:
        if (from == flow::State::Items) ws_.liftRestriction();
        ws_.mode = modes::kFinish;
        break;
    case flow::State::Document:
        break;
    }
}

// ---------------------------------------------------------------- the document and its head

flow::Event PostingPanel::checkDocument() {
    if (!recordChecks()) return flow::Event::DocumentRefused;
    Button1->hide();
    keepShownItemsType();
    if (!reloadPostingSettings()) return flow::Event::SettingsMissing;
    if (!vatAccountsInChart()) return flow::Event::VatAccountMissing;
    return flow::Event::DocumentReady;
}

void PostingPanel::writeHead() {
    line_no_counter = 1;
    Edit9->setText(posting_lines[0][net]);
    LineContext ctx;
    ctx.month = current_month;
    ctx.headDebit = headDebit();
    posting_session_ = std::make_unique<PostingSession>();
    Button44->show();
    posting_session_->addLine(headLine(ws_.Table1.table(), posting_lines, ctx));
    last_description = posting_lines[0][description];
    current_accounts_ = switchOn("folyószámla");
}

// The record ends without writing anything (abandoned by "Eldob" while it
// waits, stopped before its first line, or its final write failed): the screen shows the document
// as typed, ready for "Rögzít" again or to be dropped.
void PostingPanel::returnToDocument() {
    if (!running_) record_ = {};
    const bool transferShown = GroupBox5->isVisible();
    posting_session_.reset();
    ws_.mode = modes::kPosting;  // ends any wait of the record
    ws_.liftRestriction();
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox3, GroupBox4, GroupBox5, DBGrid1, Label15, Edit8, Label99, Label_nincs_partner})
        w->hide();
    keepPartnerGridPlace(false);
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, Button1, Button2, Button44})
        w->show();
    Button18->setText(QStringLiteral("Rögzítés partner nélkül"));
    DBGrid1->bind(&ws_.Table3, {{QStringLiteral("Név"), QStringLiteral("jonev"), 250},
                                {QStringLiteral("Adószám"), QStringLiteral("adoszam"), 100},
                                {QStringLiteral("Cím"), QStringLiteral("jocim"), 350}});
    try {
        ws_.Table1.clearFilter();
        if (transferShown && ws_.Table2.isOpen()) ws_.Table2.setFilter("konyvelhet=true");
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

// Every VAT line of the posting must land on a postable account of the
// chart; the general accounts may name one that is not there.  (The
// placeholder "ÁFA" of an item that no rule covers is meant to be mended
// later and is let through.)
bool PostingPanel::vatAccountsInChart() {
    if (!ws_.Table2.isOpen()) return true;
    const bool headDebit = Button42->text() == QStringLiteral("Tartozik");
    const bool reverseCharge = CheckBox22->isChecked();
    for (size_t i = 1; i < posting_lines.size(); ++i) {
        const posting::Row& item = posting_lines[i];
        if (posting::amountOf(item[posting::vat]) == 0) continue;
        const posting::VatAccountChoice vat =
            posting::vatAccount(item[posting::account], item[posting::contra_account], headDebit,
                                ws_.vat_account_table[0][0], ws_.vat_account_table[0][1], ws_.vat_account_table[1][1],
                                reverseCharge);
        if (!vat.write || vat.rule == 9 || chart::isPostable(ws_.Table2.table(), vat.account.trimmed())) continue;
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("A(z) ") + vat.account +
                      QStringLiteral(" ÁFA számlaszám nem könyvelhető számla a számlarendben, ezért a könyvelés nem "
                                     "került rögzítésre. Javítsa az Ált. számlaszámok között."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- checks

bool PostingPanel::recordChecks() {
    const QString previous = Edit77->text();
    posting::CheckInput in;
    in.lines = &posting_lines;
    in.documentNo = Edit1->text();
    in.vatTypeChosen = ComboBox3->currentIndex() >= 0;
    in.previousDocument = previous;
    if (ws_.Table1.isOpen()) in.journal = &ws_.Table1.table();
    tables::Table& chart = ws_.Table2.table();
    in.postableAccountExists = [&chart](const QString& account) {
        tables::Cursor c(chart);
        c.setFilter("konyvelhet=true");
        return c.locate({{"szamlaszam", account.toStdString()}});
    };
    tables::Table& journal = ws_.Table1.table();
    std::optional<uint32_t> found;
    in.documentExists = [&journal, &found](const QString& number) {
        tables::Cursor c(journal);
        if (!c.locate({{"biz_szam", number.toStdString()}}, {.prefix = false, .ignoreCase = true})) return false;
        found = c.recno();
        return true;
    };
    // The partner of the document corrected: the line after its first line.
    auto takePreviousPartner = [&] {
        if (!found) return;
        for (uint32_t r = *found + 1; r < journal.recordCount(); ++r) {
            if (journal.isDeleted(r)) continue;
            tables::Value code = journal.get(r, "partnerkod");
            if (!code.isNull()) ws_.Table3.locate({{"partnerkod", code}});
            return;
        }
    };
    const posting::CheckResult r = posting::check(in);
    if (r.failed == 0) {
        takePreviousPartner();
        return true;
    }
    if (!r.question) {
        platform::dialogs::message(ws_.mainWindow(), r.message);
        if (r.failed == 4) Edit1->setFocus();
        if (r.failed == 6) {
            ComboBox3->setFocus();
            ComboBox3->showPopup();
        }
        if (r.failed == 7) Edit77->setFocus();
        if (r.failed == posting::kWidthCheck) {
            // The item that does not fit is shown, and its field takes the focus.
            if (r.row > 0) ScrollBar1->setValue(r.row - 1);
            if (QWidget* field = checkedField(r.field)) field->setFocus();
        }
        return false;
    }
    const bool yes = platform::dialogs::confirm(ws_.mainWindow(), r.caption, r.message);
    if (r.failed == 5) {
        const QString account = posting_lines[static_cast<size_t>(r.row)][posting::account];
        if (yes) {
            // The chart screen's new-account form; its end comes back here.
            if (new_account) new_account(account);
            hide();
            return false;
        }
        posting_lines[static_cast<size_t>(r.row)][posting::account].clear();
        if (r.row > 0) ScrollBar1->setValue(r.row - 1);
        QComboBox* box = r.row == 0 ? DBLookupCombo1 : DBLookupCombo2;
        box->setCurrentIndex(-1);
        box->setEditText({});
        box->showPopup();
        return false;
    }
    // Check 8: the document corrected was not found; Yes goes on.
    if (!yes) Edit77->setFocus();
    return yes;
}

// The shown item carries the VAT type box's code and the gross field.  Its
// VAT stays as the fields hold it: a VAT typed by hand is the user's, as it
// is on the items not shown.
void PostingPanel::keepShownItemsType() {
    auto* box = ComboBox3;
    if (!box || box->currentIndex() < 0 || static_cast<size_t>(box->currentIndex()) >= Workspace::vat_types().size()) return;
    if (current_line < 1 || static_cast<size_t>(current_line) >= posting_lines.size()) return;
    posting::Row& row = posting_lines[static_cast<size_t>(current_line)];
    row[posting::gross] = Edit4->text();
    row[posting::vat_code] = Workspace::vat_types()[static_cast<size_t>(box->currentIndex())].code;
}

// The month and the account settings, read again at every posting.
bool PostingPanel::reloadPostingSettings() {
    namespace keys = tables::layout::settings;
    ws_.Table4.openFile(ws_.companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
    tables::Cursor& c = ws_.Table4.cursor();
    current_month = books::currentMonth(ws_.Table4.table());
    auto value = [&](std::string_view key) -> std::optional<QString> {
        if (!c.locate({{"szoveg", std::string(key)}})) return std::nullopt;
        return QString::fromStdString(c.getText("megnevezes")).trimmed();
    };
    auto stopFor = [&](const QString& message) {
        ws_.Table4.close();
        platform::dialogs::message(ws_.mainWindow(), message);
        ws_.panelki();
        if (show_general_accounts) show_general_accounts();
        return false;
    };
    auto payable = value(keys::kPayableVat);
    if (!payable || payable->isEmpty()) return stopFor(QStringLiteral("Hibás/hiányos a Befizetendő ÁFA könyvelési számlaszáma"));
    ws_.payable_vat_account = *payable;
    auto reclaimable = value(keys::kReclaimableVat);
    if (!reclaimable || reclaimable->isEmpty())
        return stopFor(QStringLiteral("Hibás/hiányos a Levonható ÁFA könyvelési számlaszáma"));
    ws_.reclaimable_vat_account = *reclaimable;
    ws_.customer_account = QStringLiteral("--");
    auto customer = value(keys::kCustomerAccount);
    if (!customer || customer->isEmpty()) platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Hibás/hiányos a vevők számlaszáma"));
    else ws_.customer_account = *customer;
    ws_.supplier_account = QStringLiteral("--");
    auto supplier = value(keys::kSupplierAccount);
    if (!supplier) platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Hibás/hiányos a szállítók számlaszáma"));
    else if (supplier->isEmpty()) platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Hibás/hiányos a szálítók számlaszáma"));
    else ws_.supplier_account = *supplier;
    ws_.Table4.close();
    ws_.Table4.clearFile();
    return true;
}

// ---------------------------------------------------------------- job box

void PostingPanel::Button16Click() {
    ws_.mode = modes::kPostingItems;
    advance(flow::Event::JobRecorded);
}

void PostingPanel::Button5Click() {
    ws_.mode = modes::kPostingItems;
    advance(flow::Event::JobSkipped);
}

// The head line takes the job when its own account asks for one.
void PostingPanel::takeJob() {
    const int job = ComboBox8->currentIndex();
    if (job >= 0 && job < ws_.job_codes.size() && posting_session_ && posting_session_->lineCount() > 0 &&
        takesJob(posting_lines[0][account])) {
        tables::Record& head = posting_session_->line(0);
        head.set("munkaszam", ws_.job_codes[job].toStdString());
        head.set("munkatip", ws_.job_items[job].left(1).toInt());
    }
}

// ---------------------------------------------------------------- items

// Each item starts without a partner and without a settlement.
void PostingPanel::beginItem(int i) {
    posting_lines[static_cast<size_t>(i)][partner_code].clear();
    settled_amount = 0;
    settle_refs.clear();
}

// The item's line, and its VAT line when it has VAT, join the posting.
void PostingPanel::writeItem(int i) {
    if (!posting_session_) return;
    LineContext ctx;
    ctx.month = current_month;
    ctx.headDebit = headDebit();
    ctx.reverseCharge = CheckBox22->isChecked();
    ctx.intraCommunity = CheckBox1->isChecked();
    ctx.previousDocument = Edit77->text();
    const int job = ComboBox8->currentIndex();
    const Row& head = posting_lines[0];
    const Row& item = posting_lines[static_cast<size_t>(i)];
    ++line_no_counter;
    ItemExtras extras;
    extras.lineNo = line_no_counter;
    extras.withPartner = DBGrid1->isVisible();
    if (job >= 0 && job < ws_.job_codes.size()) {
        extras.jobCode = ws_.job_codes[job];
        extras.jobType = ws_.job_items[job].left(1).toInt();
    }
    const QString a = item[account], c = item[contra_account];
    const bool partnerAccount = beginsWith(a, ws_.customer_account) || beginsWith(a, ws_.supplier_account) ||
                                beginsWith(c, ws_.customer_account) || beginsWith(c, ws_.supplier_account);
    if (extras.withPartner && !partnerAccount) settled_amount = amountOf(item[net]) + amountOf(item[vat]);
    extras.settled = settled_amount;
    extras.links = settle_refs;
    posting_session_->addLine(itemLine(ws_.Table1.table(), item, head, ctx, extras));
    if (amountOf(item[vat]) != 0) {
        const VatAccountChoice choice = vatAccount(a, c, ctx.headDebit, ws_.vat_account_table[0][0],
                                                   ws_.vat_account_table[0][1], ws_.vat_account_table[1][1],
                                                   ctx.reverseCharge);
        if (choice.write) {
            ++line_no_counter;
            posting_session_->addLine(vatLine(ws_.Table1.table(), item, head, ctx, line_no_counter, choice.account));
        }
    }
}

// ---------------------------------------------------------------- partner and open items

void PostingPanel::showPartnerChoice(int i) {
    const Row& item = posting_lines[static_cast<size_t>(i)];
    Button17->hide();
    Label99->setText(" Tétel : " + item[contra_account] + " -> " + item[account] + " | " + item[gross] + " Ft. | " +
                     item[description]);
    Label99->show();
    GroupBox3->setTitle(QStringLiteral("Partner választás"));
    for (QWidget* w : std::initializer_list<QWidget*>{Button18, Button32, Edit8, Label15}) w->show();
    clearPartnerSearch();
    DBGrid1->bind(&ws_.Table3, ws_.partner_grid_columns);
    DBGrid1->show();
    ws_.mode = modes::kChoosePartner;
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, Edit9, Edit10, Label_rendezetlen, Label_osszeg})
        w->hide();
    GroupBox3->show();
    ws_.restrictTo({this, partner_screen_});
}

void PostingPanel::showOpenItems(int i) {
    const Row& item = posting_lines[static_cast<size_t>(i)];
    const Row& head = posting_lines[0];
    Button17->setText(QStringLiteral("Rögzítés"));
    GroupBox3->setTitle(QStringLiteral("Összevezetés"));
    for (QWidget* w : std::initializer_list<QWidget*>{Button18, Button32, GroupBox4, GroupBox5}) w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Edit9, Edit10, Label_rendezetlen, Label_osszeg}) w->show();
    const bool side = openItemSide(headDebit(), head[account], amountOf(head[gross]), ws_.customer_account,
                                   ws_.supplier_account);
    ws_.Table1.setFilter(openItemFilter(amountOf(item[partner_code]), side, head[account], ws_.customer_account,
                                        ws_.supplier_account)
                             .toStdString());
    DBGrid1->bind(&ws_.Table1, {{"Iktatószám", "iktatoszam", 60},
                                {"Bizonylatszám", "biz_szam", 100},
                                {"Összeg", "osszesen", 80},
                                {"Dátum", "sz_datum", 80},  // the document date; biz_datum is only the opening's
                                {"Rendezve", "rendezve_most", 80}});
    DBGrid1->show();
    ws_.mode = modes::kChooseOpenItem;
}

// "tovább" of the open-item choice: the amount typed settles the open item
// marked; what is left before it decides whether the choice goes on.
flow::Event PostingPanel::trySettle(int i) {
    const int64_t a = parseAmount(Edit10->text()).value_or(0);
    if (a == 0 || !ws_.Table1.hasRecord()) return flow::Event::NothingToSettle;
    const int64_t before = amountOf(Edit9->text());
    bool oppositeSigns = false;
    if (!settleSelected(i, a, &oppositeSigns)) return oppositeSigns ? flow::Event::OppositeSigns : flow::Event::SettleRefused;
    DBGrid1->viewport()->update();  // the new settled sum
    remaining_before_ = before;
    settle_tried_ = a;
    return flow::Event::Settled;
}

// The open item selected in the grid settles amount with the item being
// written; an amount that would take either line beyond its own gross (or a
// line below nothing) is refused with "Hibás összeg".
bool PostingPanel::settleSelected(int item, int64_t amount, bool* oppositeSigns) {
    if (!posting_session_ || !ws_.Table1.hasRecord()) return false;
    const uint32_t openItem = ws_.Table1.recno();
    // An open item whose links cannot be read is not settled: its memo would
    // be written over with this posting's link alone.
    if (const auto fault = ws_.Table1.table().memoFault(openItem, ws_.Table1.table().requireField("rend_tetel"))) {
        platform::dialogs::message(ws_.mainWindow(), QString::fromStdString(books::unreadableLinksText(ws_.Table1.get("iktatoszam").asInt(),
                                                                    ws_.Table1.get("al_iktato").asInt(), *fault)) +
                      QStringLiteral("\nVálasszon másik tételt, vagy rögzítse a tételt kiegyenlítés nélkül."));
        return false;
    }
    const int64_t openGross = ws_.Table1.get("osszeg").asInt() + ws_.Table1.get("afa").asInt();
    const int64_t openSettled = ws_.Table1.get("rendezve").asInt() + posting_session_->pendingOn(openItem);
    const posting::Row& row = posting_lines[static_cast<size_t>(item)];
    const int64_t itemGross = posting::amountOf(row[posting::net]) + posting::amountOf(row[posting::vat]);
    if (!books::canSettleTogether(openGross, itemGross)) {
        platform::dialogs::message(ws_.mainWindow(), QString::fromUtf8(books::kOppositeSignsRefused));
        if (oppositeSigns) *oppositeSigns = true;
        return false;
    }
    if (!books::settlementFits(openGross, openSettled, amount) ||
        !books::settlementFits(itemGross, settled_amount, amount)) {
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Hibás összeg"));
        return false;
    }
    const int64_t posting = ws_.Table1.get("iktatoszam").asInt(), line = ws_.Table1.get("al_iktato").asInt();
    posting_session_->settle(openItem, line_no_counter + 1, amount, posting, line);
    settle_refs += QString::fromStdString(tables::layout::formatLink({posting, line, amount}));
    settled_amount += amount;
    return true;
}

namespace {
// What is left of an open item: its gross less what is settled, here and on disk.
int64_t remainderOf(TableComponent& journal, const posting::PostingSession* session) {
    if (!journal.hasRecord()) return 0;
    int64_t left = journal.get("osszeg").asInt() + journal.get("afa").asInt() - journal.get("rendezve").asInt();
    if (session) left -= session->pendingOn(journal.recno());
    return left;
}
}  // namespace

void PostingPanel::Button6Click() {
    const bool choosingPartner = ws_.mode == modes::kChoosePartner;
    if (choosingPartner && !partnerSearchAgrees()) return;
    ws_.mode = modes::kPostingItems;
    advance(choosingPartner ? flow::Event::PartnerTaken : flow::Event::SettleOn);
}

void PostingPanel::Button18Click() {
    auto* toggle = Button18;
    const bool recording = toggle->text() == QStringLiteral("Rögzítés partner nélkül");
    toggle->setText(recording ? QStringLiteral("Rögzítés partnerre") : QStringLiteral("Rögzítés partner nélkül"));
    keepPartnerGridPlace(true);  // "tovább" stays where it is
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid1, Edit8, Label15})
        w->setVisible(!recording);
    if (recording) clearPartnerSearch();
}

void PostingPanel::DBGrid1DblClick() {
    if (ws_.mode != modes::kChooseOpenItem) return;
    const int64_t left = posting::amountOf(Edit9->text());
    Edit10->setText(QString::number(std::min(left, remainderOf(ws_.Table1, posting_session_.get()))));
}

void PostingPanel::Edit10Change() {
    if (ws_.mode == modes::kChoosePartner) return;
    auto* field = Edit10;
    const int64_t a = posting::amountOf(field->text());
    if (a <= 0) return;
    const int64_t left = posting::amountOf(Edit9->text());
    if (a > left) {
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Hibás összeg"));
        field->setText(QString::number(left));
    }
    const int64_t remainder = remainderOf(ws_.Table1, posting_session_.get());
    if (posting::amountOf(field->text()) > remainder) {
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Hibás összeg"));
        field->setText(QString::number(remainder));
    }
}

void PostingPanel::Button17Click() {
    auto* field = Edit10;
    const int64_t a = parseAmount(field->text()).value_or(0);
    const int item = std::max(1, std::min(current_line, static_cast<int>(posting_lines.size()) - 1));
    bool oppositeSigns = false;
    if (a != 0 && !settleSelected(item, a, &oppositeSigns)) {
        if (!oppositeSigns) return;
        field->clear();  // the item goes on without settling
        ws_.mode = modes::kPostingItems;
        advance(flow::Event::ItemDone);
        return;
    }
    ws_.Table1.refresh();
    auto* remaining = Edit9;
    remaining->setText(QString::number(amountOf(remaining->text()) - a));
    field->clear();
    ws_.mode = modes::kPostingItems;
    advance(flow::Event::ItemDone);
}

// ---------------------------------------------------------------- the class 5 to 8 transfer

void PostingPanel::showTransferBox() {
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox3, GroupBox4}) w->hide();
    GroupBox5->show();
}

void PostingPanel::Button15Click() {
    const QString account8 = lookupAccount(DBLookupCombo4);
    // Only a postable class 8 account of the chart takes the transfer; the
    // choice goes on after anything else typed into the box.
    if (!account8.isEmpty() && !chart::isTransferAccount(ws_.Table2.table(), account8)) {
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("A(z) ") + account8 +
                                                         QStringLiteral(" nem könyvelhető 8-as számlaszám a számlarendben."));
        DBLookupCombo4->setFocus();
        return;
    }
    ws_.mode = modes::kFinish;
    advance(flow::Event::TransferRecorded);
}

void PostingPanel::Button14Click() {
    ws_.mode = modes::kFinish;
    advance(flow::Event::TransferSkipped);
}

// Lines A and B of the transfer on the account of the transfer box (none
// when it is empty).
void PostingPanel::writeTransfer() {
    const QString account8 = lookupAccount(DBLookupCombo4);
    const auto itemIndex = transferItem(posting_lines);
    if (account8.isEmpty() || !itemIndex || !posting_session_) return;
    const Row& item = posting_lines[*itemIndex];
    TransferContext ctx;
    ctx.account8 = account8;
    ctx.documentDate = DateTimePicker2->date().toString(QStringLiteral("yyyy.MM.dd."));
    ctx.performanceDate = DateTimePicker3->date().toString(QStringLiteral("yyyy.MM.dd."));
    ctx.dueDate = DateTimePicker4->date().toString(QStringLiteral("yyyy.MM.dd."));
    ctx.documentNo = Edit1->text();
    ctx.month = current_month;
    ctx.headDebit = headDebit();
    ctx.partnerCode = ws_.Table3.hasRecord() ? ws_.Table3.get("partnerkod").asInt() : 0;
    ctx.partnerName = ws_.Table3.hasRecord() ? ws_.Table3.text("nev") : QString();
    ++line_no_counter;
    posting_session_->addLine(transferLineA(ws_.Table1.table(), item, posting_lines[0], ctx, line_no_counter));
    ++line_no_counter;
    posting_session_->addLine(transferLineB(ws_.Table1.table(), item, posting_lines[0], ctx, line_no_counter));
}

void PostingPanel::DBLookupCombo4Change() {
    const QString account = lookupAccount(DBLookupCombo4);
    if (!account.isEmpty() && ws_.Table2.isOpen() && !ws_.Table2.tag().empty()) ws_.Table2.seek(account.toStdString());
}

// ---------------------------------------------------------------- the end

flow::Event PostingPanel::commit() {
    std::unique_ptr<PostingSession> session = std::move(posting_session_);
    ws_.liftRestriction();
    if (!session || session->empty()) return flow::Event::Written;
    try {
        session->commit(ws_.Table1.table());
    } catch (const CommitIncomplete& e) {
        // The lines are in the journal; only links are left to the next opening.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return flow::Event::CommitIncomplete;
    } catch (const std::exception& e) {
        // Nothing of the posting is in the journal (a full or failing disk,
        // an open item changed meanwhile): the document stays on the screen
        // as typed, for "Rögzít" again once the cause is gone.
        failure_ = QStringLiteral("A könyvelés nem került rögzítésre: ") + QString::fromUtf8(e.what());
        return flow::Event::CommitFailed;
    }
    return flow::Event::Written;
}

void PostingPanel::newDocument() {
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button44}) w->show();
    Button18->setText(QStringLiteral("Rögzítés partner nélkül"));
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid1, GroupBox3, GroupBox4, GroupBox5, Label15, Edit8,
                                                      Label_nincs_partner})
        w->hide();
    ws_.Table1.clearFilter();
    Knyvels1Click();
    Label99->hide();
    CheckBox22->setChecked(false);
}

}  // namespace posting
