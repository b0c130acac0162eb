// The posting record: "Rögzít" turns the posting buffer into journal lines.
// It is entered again and again and goes on from `mode`: "konyveles" checks
// the document and writes its head, "afa_konyveles" its items, "vege" ends it.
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

#include "platform/quoted_text.h"
#include "books/journal.h"
#include "books/links.h"
#include "platform/dialogs.h"
#include "posting/posting_logic.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "company/chart_logic.h"
#include "tavira1.h"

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

bool TForm2::switchOn(const char* key) const {
    return ini_beolvas(QStringLiteral("[KIEGESZITOK]"), QString::fromUtf8(key)) == QStringLiteral("I");
}

// ---------------------------------------------------------------- entry

void TForm2::Button1Click() {
    if (auto* b = widget<QPushButton>("Button2")) b->hide();
    // While the record waits for the user, "Eldob" abandons the posting.
    if (auto* b = widget<QPushButton>("Button44")) b->setVisible(posting_session_ != nullptr);
    try {
        if (mode == modes::kPosting) {
            if (!recordChecks()) {
                // Nothing was written: the document stays as it was, with its buttons.
                for (const char* name : {"Button2", "Button44"})
                    if (auto* b = widget<QPushButton>(name)) b->show();
                return;
            }
            if (auto* b = widget<QPushButton>("Button1")) b->hide();
            keepShownItemsType();
            if (!reloadPostingSettings()) return;
            if (!vatAccountsInChart()) {
                returnToDocument();
                return;
            }
            line_no_counter = 1;
            if (auto* e = widget<QLineEdit>("Edit9")) e->setText(posting_lines[0][posting::net]);
            posting::LineContext ctx;
            ctx.month = current_month;
            ctx.headDebit = widget<QPushButton>("Button42")->text() == QStringLiteral("Tartozik");
            posting_session_ = std::make_unique<posting::PostingSession>();
            if (auto* b = widget<QPushButton>("Button44")) b->show();
            posting_session_->addLine(posting::headLine(Table1.table(), posting_lines, ctx));
            last_description = posting_lines[0][posting::description];
            bool jobAsked = false;
            for (const auto& row : posting_lines)
                if (posting::takesJob(row[posting::account])) jobAsked = true;
            if (jobAsked && switchOn("utókalkuláció")) {
                if (auto* box = widget<QComboBox>("ComboBox8")) box->setCurrentIndex(-1);
                for (const char* g : {"GroupBox1", "GroupBox2", "GroupBox3"})
                    if (auto* w = widget<QWidget>(g)) w->hide();
                if (auto* w = widget<QWidget>("GroupBox4")) w->show();
                restrictTo({panel(QStringLiteral("Panel_konyveles"))});  // until the job box's buttons go on
                return;
            }
            Button5Click();
        } else if (mode == modes::kPostingItems) {
            writeItems();
        } else if (mode == modes::kFinish) {
            finishPosting();
        }
    } catch (const std::exception& e) {
        // Nothing of the posting reached the journal; the document is kept.
        returnToDocument();
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

// The record ends without writing anything (abandoned by "Eldob" while it
// waits, or stopped before its first line): the screen shows the document
// as typed, ready for "Rögzít" again or to be dropped.
void TForm2::returnToDocument() {
    const bool transferShown = widget<QWidget>("GroupBox5") && widget<QWidget>("GroupBox5")->isVisible();
    posting_session_.reset();
    mode = modes::kPosting;  // ends any wait of the record
    liftRestriction();
    for (const char* name : {"GroupBox3", "GroupBox4", "GroupBox5", "DBGrid1", "Label15", "Edit8", "Label99", "Label_nincs_partner"})
        if (auto* w = widget<QWidget>(name)) w->hide();
    keepPartnerGridPlace(false);
    for (const char* name : {"GroupBox1", "GroupBox2", "Button1", "Button2", "Button44"})
        if (auto* w = widget<QWidget>(name)) w->show();
    if (auto* b = widget<QPushButton>("Button18")) b->setText(QStringLiteral("Rögzítés partner nélkül"));
    if (auto* grid = widget<DbGrid>("DBGrid1"))
        grid->bind(&Table3, {{QStringLiteral("Név"), QStringLiteral("jonev"), 250},
                             {QStringLiteral("Adószám"), QStringLiteral("adoszam"), 100},
                             {QStringLiteral("Cím"), QStringLiteral("jocim"), 350}});
    try {
        Table1.clearFilter();
        if (transferShown && Table2.isOpen()) Table2.setFilter("konyvelhet=true");
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

// Every VAT line of the posting must land on a postable account of the
// chart; the general accounts may name one that is not there.  (The
// placeholder "ÁFA" of an item that no rule covers is meant to be mended
// later and is let through.)
bool TForm2::vatAccountsInChart() {
    if (!Table2.isOpen()) return true;
    const bool headDebit = widget<QPushButton>("Button42")->text() == QStringLiteral("Tartozik");
    const bool reverseCharge = widget<QCheckBox>("CheckBox22")->isChecked();
    for (size_t i = 1; i < posting_lines.size(); ++i) {
        const posting::Row& item = posting_lines[i];
        if (posting::amountOf(item[posting::vat]) == 0) continue;
        const posting::VatAccountChoice vat =
            posting::vatAccount(item[posting::account], item[posting::contra_account], headDebit,
                                vat_account_table[0][0], vat_account_table[0][1], vat_account_table[1][1],
                                reverseCharge);
        if (!vat.write || vat.rule == 9 || chart::isPostable(Table2.table(), vat.account.trimmed())) continue;
        platform::dialogs::message(
            this, QStringLiteral("A(z) ") + vat.account +
                      QStringLiteral(" ÁFA számlaszám nem könyvelhető számla a számlarendben, ezért a könyvelés nem "
                                     "került rögzítésre. Javítsa az Ált. számlaszámok között."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- checks

bool TForm2::recordChecks() {
    const QString previous = widget<QLineEdit>("Edit77")->text();
    posting::CheckInput in;
    in.lines = &posting_lines;
    in.documentNo = widget<QLineEdit>("Edit1")->text();
    in.vatTypeChosen = widget<QComboBox>("ComboBox3")->currentIndex() >= 0;
    in.previousDocument = previous;
    if (Table1.isOpen()) in.journal = &Table1.table();
    tables::Table& chart = Table2.table();
    in.postableAccountExists = [&chart](const QString& account) {
        tables::Cursor c(chart);
        c.setFilter("konyvelhet=true");
        return c.locate({{"szamlaszam", account.toStdString()}});
    };
    tables::Table& journal = Table1.table();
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
            if (!code.isNull()) Table3.locate({{"partnerkod", code}});
            return;
        }
    };
    const posting::CheckResult r = posting::check(in);
    if (r.failed == 0) {
        takePreviousPartner();
        return true;
    }
    if (!r.question) {
        platform::dialogs::message(this, r.message);
        if (r.failed == 4) widget<QLineEdit>("Edit1")->setFocus();
        if (r.failed == 6) {
            widget<QComboBox>("ComboBox3")->setFocus();
            widget<QComboBox>("ComboBox3")->showPopup();
        }
        if (r.failed == 7) widget<QLineEdit>("Edit77")->setFocus();
        if (r.failed == posting::kWidthCheck) {
            // The item that does not fit is shown, and its field takes the focus.
            if (r.row > 0) widget<QScrollBar>("ScrollBar1")->setValue(r.row - 1);
            if (auto* field = widget<QWidget>(r.field.toUtf8().constData())) field->setFocus();
        }
        return false;
    }
    const bool yes = platform::dialogs::confirm(this, r.caption, r.message);
    if (r.failed == 5) {
        const QString account = posting_lines[static_cast<size_t>(r.row)][posting::account];
        if (yes) {
            // The chart screen's new-account form; its end comes back here.
            Szmlarend1Click();
            if (auto* box = widget<QCheckBox>("CheckBox11")) box->setChecked(true);
            CheckBox11Click();
            if (auto* number = widget<QLineEdit>("Edit48")) number->setText(account);
            panel(QStringLiteral("Panel_konyveles"))->hide();
            return false;
        }
        posting_lines[static_cast<size_t>(r.row)][posting::account].clear();
        if (r.row > 0) widget<QScrollBar>("ScrollBar1")->setValue(r.row - 1);
        auto* box = widget<QComboBox>(r.row == 0 ? "DBLookupCombo1" : "DBLookupCombo2");
        box->setCurrentIndex(-1);
        box->setEditText({});
        box->showPopup();
        return false;
    }
    // Check 8: the document corrected was not found; Yes goes on.
    if (!yes) widget<QLineEdit>("Edit77")->setFocus();
    return yes;
}

// The shown item carries the VAT type box's code and the gross field.  Its
// VAT stays as the fields hold it: a VAT typed by hand is the user's, as it
// is on the items not shown.
void TForm2::keepShownItemsType() {
    auto* box = widget<QComboBox>("ComboBox3");
    if (!box || box->currentIndex() < 0 || static_cast<size_t>(box->currentIndex()) >= vat_types().size()) return;
    if (current_line < 1 || static_cast<size_t>(current_line) >= posting_lines.size()) return;
    posting::Row& row = posting_lines[static_cast<size_t>(current_line)];
    row[posting::gross] = widget<QLineEdit>("Edit4")->text();
    row[posting::vat_code] = vat_types()[static_cast<size_t>(box->currentIndex())].code;
}

// The month and the account settings, read again at every posting.
bool TForm2::reloadPostingSettings() {
    namespace keys = tables::layout::settings;
    Table4.openFile(companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
    tables::Cursor& c = Table4.cursor();
    current_month = books::currentMonth(Table4.table());
    auto value = [&](std::string_view key) -> std::optional<QString> {
        if (!c.locate({{"szoveg", std::string(key)}})) return std::nullopt;
        return QString::fromStdString(c.getText("megnevezes")).trimmed();
    };
    auto stopFor = [&](const QString& message) {
        Table4.close();
        platform::dialogs::message(this, message);
        panelki();
        ltszmlaszmok1Click();
        return false;
    };
    auto payable = value(keys::kPayableVat);
    if (!payable || payable->isEmpty()) return stopFor(QStringLiteral("Hibás/hiányos a Befizetendő ÁFA könyvelési számlaszáma"));
    payable_vat_account = *payable;
    auto reclaimable = value(keys::kReclaimableVat);
    if (!reclaimable || reclaimable->isEmpty())
        return stopFor(QStringLiteral("Hibás/hiányos a Levonható ÁFA könyvelési számlaszáma"));
    reclaimable_vat_account = *reclaimable;
    customer_account = QStringLiteral("--");
    auto customer = value(keys::kCustomerAccount);
    if (!customer || customer->isEmpty()) platform::dialogs::message(this, QStringLiteral("Hibás/hiányos a vevők számlaszáma"));
    else customer_account = *customer;
    supplier_account = QStringLiteral("--");
    auto supplier = value(keys::kSupplierAccount);
    if (!supplier) platform::dialogs::message(this, QStringLiteral("Hibás/hiányos a szállítók számlaszáma"));
    else if (supplier->isEmpty()) platform::dialogs::message(this, QStringLiteral("Hibás/hiányos a szálítók számlaszáma"));
    else supplier_account = *supplier;
    Table4.close();
    Table4.clearFile();
    return true;
}

// ---------------------------------------------------------------- job box

void TForm2::Button16Click() {
    // The head line takes the job when its own account asks for one.
    auto* box = widget<QComboBox>("ComboBox8");
    const int job = box ? box->currentIndex() : -1;
    if (job >= 0 && job < job_codes.size() && posting_session_ && posting_session_->lineCount() > 0 &&
        posting::takesJob(posting_lines[0][posting::account])) {
        tables::Record& head = posting_session_->line(0);
        head.set("munkaszam", job_codes[job].toStdString());
        head.set("munkatip", job_items[job].left(1).toInt());
    }
    for (const char* g : {"GroupBox4", "GroupBox5"})
        if (auto* w = widget<QWidget>(g)) w->hide();
    mode = modes::kPostingItems;
    Button1Click();
}

void TForm2::Button5Click() {
    for (const char* g : {"GroupBox3", "GroupBox4", "GroupBox5"})
        if (auto* w = widget<QWidget>(g)) w->hide();
    mode = modes::kPostingItems;
    Button1Click();
}

// ---------------------------------------------------------------- items

void TForm2::writeItems() {
    if (!posting_session_) return;  // the head was never made: nothing to go on with
    for (const char* g : {"GroupBox3", "GroupBox4", "GroupBox5"})
        if (auto* w = widget<QWidget>(g)) w->hide();
    const bool accounts = switchOn("folyószámla");
    posting::LineContext ctx;
    ctx.month = current_month;
    ctx.headDebit = widget<QPushButton>("Button42")->text() == QStringLiteral("Tartozik");
    ctx.reverseCharge = widget<QCheckBox>("CheckBox22")->isChecked();
    ctx.intraCommunity = widget<QCheckBox>("CheckBox1")->isChecked();
    ctx.previousDocument = widget<QLineEdit>("Edit77")->text();
    auto* jobBox = widget<QComboBox>("ComboBox8");
    const int job = jobBox ? jobBox->currentIndex() : -1;
    const posting::Row& head = posting_lines[0];
    for (size_t i = 1; i < posting_lines.size(); ++i) {
        posting::Row& item = posting_lines[i];
        item[posting::partner_code].clear();
        settled_amount = 0;
        settle_refs.clear();
        if (accounts && posting::qualifiesForPartner(item, customer_account, supplier_account)) {
            if (!choosePartner(static_cast<int>(i))) {
                // Another screen ended the wait, or the program is closing: nothing is written.
                posting_session_.reset();
                liftRestriction();
                return;
            }
        }
        if (auto* w = widget<QWidget>("GroupBox3")) w->hide();
        mode = modes::kPostingItems;
        ++line_no_counter;
        posting::ItemExtras extras;
        extras.lineNo = line_no_counter;
        auto* grid = widget<QWidget>("DBGrid1");
        extras.withPartner = grid && grid->isVisible();
        if (job >= 0 && job < job_codes.size()) {
            extras.jobCode = job_codes[job];
            extras.jobType = job_items[job].left(1).toInt();
        }
        const QString a = item[posting::account], c = item[posting::contra_account];
        const bool partnerAccount = beginsWith(a, customer_account) || beginsWith(a, supplier_account) ||
                                    beginsWith(c, customer_account) || beginsWith(c, supplier_account);
        if (extras.withPartner && !partnerAccount)
            settled_amount = posting::amountOf(item[posting::net]) + posting::amountOf(item[posting::vat]);
        extras.settled = settled_amount;
        extras.links = settle_refs;
        posting_session_->addLine(posting::itemLine(Table1.table(), item, head, ctx, extras));
        if (posting::amountOf(item[posting::vat]) != 0) {
            const posting::VatAccountChoice vat =
                posting::vatAccount(a, c, ctx.headDebit, vat_account_table[0][0], vat_account_table[0][1],
                                    vat_account_table[1][1], ctx.reverseCharge);
            if (vat.write) {
                ++line_no_counter;
                posting_session_->addLine(posting::vatLine(Table1.table(), item, head, ctx, line_no_counter, vat.account));
            }
        }
    }
    liftRestriction();
    if (switchOn("5-ös 8-ra átkönyvelés") && posting::transferItem(posting_lines)) {
        transferStep();
        return;
    }
    mode = modes::kFinish;
    Button1Click();
}

// ---------------------------------------------------------------- partner and open items

bool TForm2::choosePartner(int i) {
    posting::Row& item = posting_lines[static_cast<size_t>(i)];
    if (auto* b = widget<QPushButton>("Button17")) b->hide();
    if (auto* l = widget<QLabel>("Label99")) {
        l->setText(" Tétel : " + item[posting::contra_account] + " -> " + item[posting::account] + " | " +
                   item[posting::gross] + " Ft. | " + item[posting::description]);
        l->show();
    }
    if (auto* g = widget<QGroupBox>("GroupBox3")) g->setTitle(QStringLiteral("Partner választás"));
    for (const char* name : {"Button18", "Button32", "Edit8", "Label15"})
        if (auto* w = widget<QWidget>(name)) w->show();
    clearPartnerSearch();
    anchor_entry_no = item[posting::entry_no];
    if (auto* grid = widget<DbGrid>("DBGrid1")) {
        grid->bind(&Table3, partner_grid_columns);
        grid->show();
    }
    mode = modes::kChoosePartner;
    for (const char* name : {"GroupBox1", "GroupBox2", "Edit9", "Edit10", "Label_rendezetlen", "Label_osszeg"})
        if (auto* w = widget<QWidget>(name)) w->hide();
    if (auto* g = widget<QWidget>("GroupBox3")) g->show();
    restrictTo({panel(QStringLiteral("Panel_konyveles")), panel(QStringLiteral("Panel_partner"))});
    if (!waitWhileMode(modes::kChoosePartner) || mode != modes::kPostingItems) return false;
    if (widget<QPushButton>("Button18")->text() == QStringLiteral("Rögzítés partnerre")) return true;
    item[posting::partner_code] = Table3.text("partnerkod").trimmed();
    item[posting::partner_name] = Table3.text("nev");
    return chooseOpenItems(i);
}

bool TForm2::chooseOpenItems(int i) {
    const posting::Row& item = posting_lines[static_cast<size_t>(i)];
    const posting::Row& head = posting_lines[0];
    if (auto* b = widget<QPushButton>("Button17")) b->setText(QStringLiteral("Rögzítés"));
    if (auto* g = widget<QGroupBox>("GroupBox3")) g->setTitle(QStringLiteral("Összevezetés"));
    for (const char* name : {"Button18", "Button32", "GroupBox4", "GroupBox5"})
        if (auto* w = widget<QWidget>(name)) w->hide();
    for (const char* name : {"Edit9", "Edit10", "Label_rendezetlen", "Label_osszeg"})
        if (auto* w = widget<QWidget>(name)) w->show();
    const bool headDebit = widget<QPushButton>("Button42")->text() == QStringLiteral("Tartozik");
    const bool side = posting::openItemSide(headDebit, head[posting::account], posting::amountOf(head[posting::gross]),
                                            customer_account, supplier_account);
    Table1.setFilter(posting::openItemFilter(posting::amountOf(item[posting::partner_code]), side,
                                             head[posting::account], customer_account, supplier_account)
                         .toStdString());
    if (auto* grid = widget<DbGrid>("DBGrid1")) {
        grid->bind(&Table1, {{"Iktatószám", "iktatoszam", 60},
                             {"Bizonylatszám", "biz_szam", 100},
                             {"Összeg", "osszesen", 80},
                             {"Dátum", "sz_datum", 80},  // the document date; biz_datum is only the opening's
                             {"Rendezve", "rendezve_most", 80}});
        grid->show();
    }
    auto* amount = widget<QLineEdit>("Edit10");
    auto* remaining = widget<QLineEdit>("Edit9");
    mode = modes::kChooseOpenItem;
    while (true) {
        if (!waitWhileMode(modes::kChooseOpenItem)) return false;
        if (!posting_session_) return false;  // abandoned by "Eldob"
        const int64_t a = posting::parseAmount(amount->text()).value_or(0);
        if (a == 0 || !Table1.hasRecord()) break;
        const int64_t before = posting::amountOf(remaining->text());
        bool oppositeSigns = false;
        if (!settleSelected(i, a, &oppositeSigns)) {
            // A credit note and an invoice: the item goes on without settling.
            if (oppositeSigns) {
                mode = modes::kPostingItems;
                break;
            }
            mode = modes::kChooseOpenItem;  // refused: the choice goes on
            continue;
        }
        if (auto* grid = widget<DbGrid>("DBGrid1")) grid->viewport()->update();  // the new settled sum
        if (before < 1) break;
        mode = modes::kChooseOpenItem;
        remaining->setText(QString::number(before - a));
        amount->setText(QStringLiteral("0"));
    }
    return mode == modes::kPostingItems;
}

// The open item selected in the grid settles amount with the item being
// written; an amount that would take either line beyond its own gross (or a
// line below nothing) is refused with "Hibás összeg".
bool TForm2::settleSelected(int item, int64_t amount, bool* oppositeSigns) {
    if (!posting_session_ || !Table1.hasRecord()) return false;
    const uint32_t openItem = Table1.recno();
    // An open item whose links cannot be read is not settled: its memo would
    // be written over with this posting's link alone.
    if (const auto fault = Table1.table().memoFault(openItem, Table1.table().requireField("rend_tetel"))) {
        platform::dialogs::message(
            this, QString::fromStdString(books::unreadableLinksText(Table1.get("iktatoszam").asInt(),
                                                                    Table1.get("al_iktato").asInt(), *fault)) +
                      QStringLiteral("\nVálasszon másik tételt, vagy rögzítse a tételt kiegyenlítés nélkül."));
        return false;
    }
    const int64_t openGross = Table1.get("osszeg").asInt() + Table1.get("afa").asInt();
    const int64_t openSettled = Table1.get("rendezve").asInt() + posting_session_->pendingOn(openItem);
    const posting::Row& row = posting_lines[static_cast<size_t>(item)];
    const int64_t itemGross = posting::amountOf(row[posting::net]) + posting::amountOf(row[posting::vat]);
    if (!books::canSettleTogether(openGross, itemGross)) {
        platform::dialogs::message(this, QString::fromUtf8(books::kOppositeSignsRefused));
        if (oppositeSigns) *oppositeSigns = true;
        return false;
    }
    if (!books::settlementFits(openGross, openSettled, amount) ||
        !books::settlementFits(itemGross, settled_amount, amount)) {
        platform::dialogs::message(this, QStringLiteral("Hibás összeg"));
        return false;
    }
    const int64_t posting = Table1.get("iktatoszam").asInt(), line = Table1.get("al_iktato").asInt();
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

void TForm2::Button6Click() {
    if (mode == modes::kChoosePartner && !partnerSearchAgrees()) return;
    mode = modes::kPostingItems;
}

void TForm2::Button18Click() {
    auto* toggle = widget<QPushButton>("Button18");
    const bool recording = toggle->text() == QStringLiteral("Rögzítés partner nélkül");
    toggle->setText(recording ? QStringLiteral("Rögzítés partnerre") : QStringLiteral("Rögzítés partner nélkül"));
    keepPartnerGridPlace(true);  // "tovább" stays where it is
    for (const char* name : {"DBGrid1", "Edit8", "Label15"})
        if (auto* w = widget<QWidget>(name)) w->setVisible(!recording);
    if (recording) clearPartnerSearch();
}

void TForm2::DBGrid1DblClick() {
    if (mode != modes::kChooseOpenItem) return;
    const int64_t left = posting::amountOf(widget<QLineEdit>("Edit9")->text());
    widget<QLineEdit>("Edit10")->setText(QString::number(std::min(left, remainderOf(Table1, posting_session_.get()))));
}

void TForm2::Edit10Change() {
    if (mode == modes::kChoosePartner) return;
    auto* field = widget<QLineEdit>("Edit10");
    const int64_t a = posting::amountOf(field->text());
    if (a <= 0) return;
    const int64_t left = posting::amountOf(widget<QLineEdit>("Edit9")->text());
    if (a > left) {
        platform::dialogs::message(this, QStringLiteral("Hibás összeg"));
        field->setText(QString::number(left));
    }
    const int64_t remainder = remainderOf(Table1, posting_session_.get());
    if (posting::amountOf(field->text()) > remainder) {
        platform::dialogs::message(this, QStringLiteral("Hibás összeg"));
        field->setText(QString::number(remainder));
    }
}

void TForm2::Button17Click() {
    auto* field = widget<QLineEdit>("Edit10");
    const int64_t a = posting::parseAmount(field->text()).value_or(0);
    const int item = std::max(1, std::min(current_line, static_cast<int>(posting_lines.size()) - 1));
    bool oppositeSigns = false;
    if (a != 0 && !settleSelected(item, a, &oppositeSigns)) {
        if (!oppositeSigns) return;
        field->clear();  // the item goes on without settling
        mode = modes::kPostingItems;
        return;
    }
    Table1.refresh();
    auto* remaining = widget<QLineEdit>("Edit9");
    remaining->setText(QString::number(posting::amountOf(remaining->text()) - a));
    field->clear();
    mode = modes::kPostingItems;
}

// ---------------------------------------------------------------- the class 5 to 8 transfer

void TForm2::transferStep() {
    for (const char* g : {"GroupBox3", "GroupBox4"})
        if (auto* w = widget<QWidget>(g)) w->hide();
    if (auto* w = widget<QWidget>("GroupBox5")) w->show();
    auto* box = widget<QComboBox>("DBLookupCombo4");
    // The account of the settings row when it is a postable class 8 account
    // of the chart; else the user chooses.
    const bool automatic = transfer_account_8.trimmed().toLongLong() > 0 &&
                           chart::isTransferAccount(Table2.table(), transfer_account_8.trimmed());
    if (automatic) {
        const int at = box->findData(transfer_account_8.trimmed());
        if (at >= 0) box->setCurrentIndex(at);
        else box->setEditText(transfer_account_8.trimmed());
        Button15Click();
        return;
    }
    Table2.setFilter("((szamlaszam>=8) and (szamlaszam<9))");
    box->setCurrentIndex(-1);
    box->setEditText({});
    restrictTo({panel(QStringLiteral("Panel_konyveles"))});
    if (!waitWhileMode(modes::kPostingItems)) posting_session_.reset();  // the program is closing
}

void TForm2::Button15Click() {
    const QString account8 = lookupAccount(widget<QComboBox>("DBLookupCombo4"));
    // Only a postable class 8 account of the chart takes the transfer; the
    // choice goes on after anything else typed into the box.
    if (!account8.isEmpty() && !chart::isTransferAccount(Table2.table(), account8)) {
        platform::dialogs::message(this, QStringLiteral("A(z) ") + account8 +
                                             QStringLiteral(" nem könyvelhető 8-as számlaszám a számlarendben."));
        if (auto* box = widget<QComboBox>("DBLookupCombo4")) box->setFocus();
        return;
    }
    auto itemIndex = posting::transferItem(posting_lines);
    if (!account8.isEmpty() && itemIndex && posting_session_) {
        const posting::Row& item = posting_lines[*itemIndex];
        posting::TransferContext ctx;
        ctx.account8 = account8;
        ctx.documentDate = widget<QDateEdit>("DateTimePicker2")->date().toString(QStringLiteral("yyyy.MM.dd."));
        ctx.performanceDate = widget<QDateEdit>("DateTimePicker3")->date().toString(QStringLiteral("yyyy.MM.dd."));
        ctx.dueDate = widget<QDateEdit>("DateTimePicker4")->date().toString(QStringLiteral("yyyy.MM.dd."));
        ctx.documentNo = widget<QLineEdit>("Edit1")->text();
        ctx.month = current_month;
        ctx.headDebit = widget<QPushButton>("Button42")->text() == QStringLiteral("Tartozik");
        ctx.partnerCode = Table3.hasRecord() ? Table3.get("partnerkod").asInt() : 0;
        ctx.partnerName = Table3.hasRecord() ? Table3.text("nev") : QString();
        ++line_no_counter;
        posting_session_->addLine(posting::transferLineA(Table1.table(), item, posting_lines[0], ctx, line_no_counter));
        ++line_no_counter;
        posting_session_->addLine(posting::transferLineB(Table1.table(), item, posting_lines[0], ctx, line_no_counter));
    }
    mode = modes::kFinish;
    Button1Click();
}

void TForm2::Button14Click() {
    mode = modes::kFinish;
    Button1Click();
}

void TForm2::DBLookupCombo4Change() {
    const QString account = lookupAccount(widget<QComboBox>("DBLookupCombo4"));
    if (!account.isEmpty() && Table2.isOpen() && !Table2.tag().empty()) Table2.seek(account.toStdString());
}

// ---------------------------------------------------------------- the end

void TForm2::finishPosting() {
    std::unique_ptr<posting::PostingSession> session = std::move(posting_session_);
    liftRestriction();
    if (session && !session->empty()) {
        try {
            session->commit(Table1.table());
        } catch (const posting::CommitIncomplete& e) {
            // The lines are in the journal; only links are left to the next opening.
            platform::dialogs::error(this, QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            // Nothing of the posting is in the journal (a full or failing
            // disk, an open item changed meanwhile): the document stays on
            // the screen as typed, for "Rögzít" again once the cause is gone.
            returnToDocument();
            platform::dialogs::error(this, QStringLiteral("A könyvelés nem került rögzítésre: ") + QString::fromUtf8(e.what()));
            return;
        }
    }
    for (const char* name : {"Button1", "Button44"})
        if (auto* w = widget<QWidget>(name)) w->show();
    if (auto* b = widget<QPushButton>("Button18")) b->setText(QStringLiteral("Rögzítés partner nélkül"));
    for (const char* name : {"DBGrid1", "GroupBox3", "GroupBox4", "GroupBox5", "Label15", "Edit8", "Label_nincs_partner"})
        if (auto* w = widget<QWidget>(name)) w->hide();
    Table1.clearFilter();
    Knyvels1Click();
    if (auto* l = widget<QWidget>("Label99")) l->hide();
    if (auto* c = widget<QCheckBox>("CheckBox22")) c->setChecked(false);
}
