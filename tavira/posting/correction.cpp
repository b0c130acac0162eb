// The correction screen (panel_szetvezetes): four pages of the page control
// Pagecontrol1, each a way of changing recorded postings.  What changes the
// journal is in correction_logic.
//
// Widgets, by page:
//   TabSheet1 "Szétvezetés":       DBGrid10 (the settled lines), Button45 "Szétvezetés"
//   TabSheet2 "Partner módosítás": Edit78 "Iktatószám", Edit81 "Aktuális partner" (read-only),
//                                  Edit83 "Összeg" (read-only), Edit82 "Keresés", DBGrid11 (partners),
//                                  Button48 "Keres", Button47 "Csere", Button49 "Tovább", Button51 "Törlés"
//   TabSheet3 "Összeg keresése":   Edit84 "Keresendő összeg : ", Button50 "Keresés", DBGrid12
//   TabSheet4 "Könyvelés cseréje": Edit52 "Eredeti iktatószám ", Edit53 "Új iktatószám" (read-only),
//                                  Button61 "Csere", the warning Label_figyelem, Button60 "Újraindítás"
//   below the pages:               Button46 "Kilépés"
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "correction_logic.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "tavira1.h"

namespace {

namespace layout = tables::layout;
using panel_widgets::addButton;
using panel_widgets::addEdit;
using panel_widgets::newLabel;

const QString kPanel = QStringLiteral("panel_szetvezetes");
const QString kPages = QStringLiteral("Pagecontrol1");
constexpr int kSwapPage = 3;

const QString kUnknownPosting = QStringLiteral("Ismeretlen iktatószám");
const QString kNoPartner = QStringLiteral("Nincs partner");
const QString kNoTable = QStringLiteral("Nincs ilyen adattábla");
const QString kDone = QStringLiteral("kész");

DbGrid* newGrid(QWidget* parent, const char* name) {
    auto* g = new DbGrid(parent);
    g->setObjectName(QString::fromUtf8(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

QString swapMessage(correction::SwapResult::Outcome outcome, int64_t original, int64_t last) {
    using O = correction::SwapResult::Outcome;
    switch (outcome) {
    case O::Done: return kDone;
    case O::NoJournal: return kNoTable;
    case O::SamePosting: return QStringLiteral("Az eredeti és az új iktatószám azonos: nincs mit cserélni.");
    case O::OriginalNotFound: return QStringLiteral("Nincs %1 iktatószámú könyvelés.").arg(original);
    case O::LastNotFound: return QStringLiteral("Nincs %1 iktatószámú könyvelés.").arg(last);
    case O::LastNotLast:
        return QStringLiteral("A(z) %1 iktatószámú könyvelés már nem az utolsó: válassza újra a lapot.").arg(last);
    }
    return {};
}

}  // namespace

void TForm2::buildCorrectionPanel() {
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    auto* pages = new QTabWidget(p);
    pages->setObjectName(kPages);
    outer->addWidget(pages, 1);

    // "Szétvezetés"
    auto* unlinkPage = new QWidget(pages);
    unlinkPage->setObjectName(QStringLiteral("TabSheet1"));
    {
        auto* l = new QVBoxLayout(unlinkPage);
        l->addWidget(newGrid(unlinkPage, "DBGrid10"), 1);
        auto* row = new QHBoxLayout;
        QPushButton* unlink = addButton(unlinkPage, row, QStringLiteral("Szétvezetés"), QStringLiteral("Button45"));
        row->addStretch();
        l->addLayout(row);
        connect(unlink, &QPushButton::clicked, this, &TForm2::Button45Click);
    }
    pages->addTab(unlinkPage, QStringLiteral("Szétvezetés"));

    // "Partner módosítás"
    auto* partnerPage = new QWidget(pages);
    partnerPage->setObjectName(QStringLiteral("TabSheet2"));
    {
        auto* l = new QVBoxLayout(partnerPage);
        auto* form = new QFormLayout;
        QLineEdit* posting = addEdit(partnerPage, form, QStringLiteral("Iktatószám"), QStringLiteral("Edit78"));
        QLineEdit* current = addEdit(partnerPage, form, QStringLiteral("Aktuális partner"), QStringLiteral("Edit81"));
        QLineEdit* amount = addEdit(partnerPage, form, QStringLiteral("Összeg"), QStringLiteral("Edit83"));
        QLineEdit* search = addEdit(partnerPage, form, QStringLiteral("Keresés"), QStringLiteral("Edit82"));
        current->setReadOnly(true);
        amount->setReadOnly(true);
        l->addLayout(form);
        auto* partners = newGrid(partnerPage, "DBGrid11");
        l->addWidget(partners, 1);
        auto* row = new QHBoxLayout;
        QPushButton* find = addButton(partnerPage, row, QStringLiteral("Keres"), QStringLiteral("Button48"));
        QPushButton* change = addButton(partnerPage, row, QStringLiteral("Csere"), QStringLiteral("Button47"));
        QPushButton* next = addButton(partnerPage, row, QStringLiteral("Tovább"), QStringLiteral("Button49"));
        QPushButton* remove = addButton(partnerPage, row, QStringLiteral("Törlés"), QStringLiteral("Button51"));
        row->addStretch();
        l->addLayout(row);
        // Csere, Tovább and Törlés act on the line at which the stepper waits.
        for (QPushButton* b : {change, next, remove}) b->setEnabled(false);
        useWholeNumberKeys(posting);
        QWidget::setTabOrder(posting, find);
        QWidget::setTabOrder(find, search);
        QWidget::setTabOrder(search, partners);
        QWidget::setTabOrder(partners, change);
        QWidget::setTabOrder(change, next);
        QWidget::setTabOrder(next, remove);
        connect(search, &QLineEdit::textChanged, this, &TForm2::Edit82Change);
        connect(find, &QPushButton::clicked, this, &TForm2::Button48Click);
        connect(change, &QPushButton::clicked, this, &TForm2::Button47Click);
        connect(next, &QPushButton::clicked, this, &TForm2::Button49Click);
        connect(remove, &QPushButton::clicked, this, &TForm2::Button51Click);
    }
    pages->addTab(partnerPage, QStringLiteral("Partner módosítás"));

    // "Összeg keresése"
    auto* amountPage = new QWidget(pages);
    amountPage->setObjectName(QStringLiteral("TabSheet3"));
    {
        auto* l = new QVBoxLayout(amountPage);
        auto* row = new QHBoxLayout;
        QLineEdit* amount = panel_widgets::newEdit(amountPage, QStringLiteral("Edit84"));
        row->addWidget(newLabel(amountPage, QStringLiteral("Keresendő összeg : "), amount));
        row->addWidget(amount);
        QPushButton* find = addButton(amountPage, row, QStringLiteral("Keresés"), QStringLiteral("Button50"));
        row->addStretch();
        l->addLayout(row);
        auto* found = newGrid(amountPage, "DBGrid12");
        found->hide();
        l->addWidget(found, 1);
        useWholeNumberKeys(amount);
        connect(find, &QPushButton::clicked, this, &TForm2::Button50Click);
    }
    pages->addTab(amountPage, QStringLiteral("Összeg keresése"));

    // "Könyvelés cseréje"
    auto* swapPage = new QWidget(pages);
    swapPage->setObjectName(QStringLiteral("TabSheet4"));
    {
        auto* l = new QVBoxLayout(swapPage);
        auto* form = new QFormLayout;
        QLineEdit* original = addEdit(swapPage, form, QStringLiteral("Eredeti iktatószám "), QStringLiteral("Edit52"));
        QLineEdit* last = addEdit(swapPage, form, QStringLiteral("Új iktatószám"), QStringLiteral("Edit53"));
        last->setReadOnly(true);
        original->setObjectName(QStringLiteral("Edit52"));
        last->setObjectName(QStringLiteral("Edit53"));
        swap_original_edit = original;
        swap_last_edit = last;
        l->addLayout(form);
        auto* row = new QHBoxLayout;
        QPushButton* swap = addButton(swapPage, row, QStringLiteral("Csere"), QStringLiteral("Button61"));
        row->addStretch();
        l->addLayout(row);
        l->addWidget(newLabel(swapPage, QStringLiteral("FIGYELEM"), nullptr, QStringLiteral("Label_figyelem")));
        for (const char* text : {"A könyvelés cseréje az utlolsóként könyvelt tételt (Új iktatószám) ",
                                 "az Eredeti iktatószámban megadott tétel helyére teszi.",
                                 "A helyes működéshez először le kell könyvelnie a tételt helyesen majd ",
                                 "végrehajtani a cserét.", "Csere után a programot újra kell indítani!"})
            l->addWidget(newLabel(swapPage, QString::fromUtf8(text), nullptr));
        auto* restartRow = new QHBoxLayout;
        QPushButton* restart = addButton(swapPage, restartRow, QStringLiteral("Újraindítás"), QStringLiteral("Button60"));
        restartRow->addStretch();
        l->addLayout(restartRow);
        l->addStretch();
        useWholeNumberKeys(original);
        connect(swap, &QPushButton::clicked, this, &TForm2::Button61Click);
        connect(restart, &QPushButton::clicked, this, &TForm2::Button60Click);
    }
    pages->addTab(swapPage, QStringLiteral("Könyvelés cseréje"));
    pages->setCurrentIndex(0);
    connect(pages, &QTabWidget::currentChanged, this, &TForm2::Pagecontrol1Change);

    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* leave = addButton(p, row, QStringLiteral("Kilépés"), QStringLiteral("Button46"));
    outer->addLayout(row);
    connect(leave, &QPushButton::clicked, this, &TForm2::Button46Click);
}

void TForm2::Sztvezets1Click() {
    panelki();
    auto* pages = widget<QTabWidget>("Pagecontrol1");
    pages->setCurrentIndex(0);
    Table1.setFilter("rendezve<>0");
    widget<DbGrid>("DBGrid10")->bind(&Table1, open_item_grid_columns);
    widget<DbGrid>("DBGrid11")->bind(&Table3, partner_grid_columns);
    panel(kPanel)->show();
}

// ---------------------------------------------------------------- unlinking

void TForm2::Button45Click() {
    if (!Table1.hasRecord()) return;
    szetvezetes(Table1.get("iktatoszam").asInt(), Table1.get("al_iktato").asInt());
}

void TForm2::szetvezetes(int64_t posting, int64_t line) {
    try {
        correction::unlinkLine(Table1.table(), posting, line);
        Table1.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- partner change

void TForm2::Button48Click() {
    // One stepper at a time: a second one would act on the same line.
    if (partner_change_running) return;
    auto* posting = widget<QLineEdit>("Edit78");
    auto* partner = widget<QLineEdit>("Edit81");
    auto* amount = widget<QLineEdit>("Edit83");
    const int64_t number = correction::wholeNumberOr(posting->text(), INT64_MIN);
    if (number == INT64_MIN) {
        platform::dialogs::error(this, QStringLiteral("'%1' nem érvényes egész szám").arg(posting->text()));
        return;
    }
    partner_change_wait = 1;
    Table1.clearFilter();
    std::optional<std::vector<correction::StepperLine>> steps;
    try {
        steps = correction::stepperLines(Table1.table(), number);
    } catch (const std::exception& e) {
        partner_change_wait = 0;
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    if (!steps) {
        partner->setText(kUnknownPosting);
        partner_change_wait = 0;
        return;
    }

    // While the stepper runs, only this page and the exit can be used.
    partner_change_running = true;
    partner_change_abort = false;
    auto* pages = widget<QTabWidget>("Pagecontrol1");
    for (int i = 0; i < pages->count(); ++i) pages->setTabEnabled(i, i == pages->currentIndex());
    widget<QPushButton>("Button48")->setEnabled(false);
    posting->setReadOnly(true);
    restrictTo({panel(kPanel)});
    auto setWaiting = [this](bool on) {
        for (const char* name : {"Button47", "Button49", "Button51"}) widget<QPushButton>(name)->setEnabled(on);
    };

    bool first = true;
    for (const correction::StepperLine& planned : *steps) {
        if (closing() || partner_change_abort) break;
        correction::StepperLine s = planned;
        try {
            // The line as it is now: an earlier "Csere" or "Törlés" may have changed another line only.
            s = correction::stepperLine(Table1.table(), planned.recno, first);
        } catch (const std::exception& e) {
            platform::dialogs::error(this, QString::fromUtf8(e.what()));
            break;
        }
        first = false;
        // The partner of the line shown; empty when it has none.
        QString shown;
        if (s.noPartner) {
            shown = kNoPartner;
        } else if (s.code > 0) {
            try {
                shown = QString::fromStdString(correction::partnerName(Table3.table(), s.code).value_or(std::string()));
            } catch (const std::exception&) {
            }
        }
        partner->setText(shown);
        amount->setText(QString::number(s.gross));
        if (!s.waits) continue;
        Table1.moveTo(s.recno);
        partner_change_line = s.recno;
        partner_change_wait = 1;
        setWaiting(true);
        while (partner_change_wait == 1 && !closing() && !partner_change_abort)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        setWaiting(false);
        partner_change_line.reset();
    }
    partner_change_wait = 0;
    partner_change_running = false;
    if (closing()) return;
    partner->clear();
    posting->clear();
    posting->setReadOnly(false);
    widget<QPushButton>("Button48")->setEnabled(true);
    for (int i = 0; i < pages->count(); ++i) pages->setTabEnabled(i, true);
    liftRestriction();
}

void TForm2::Button47Click() {
    if (partner_change_wait != 1 || !partner_change_line || !Table3.hasRecord()) return;
    try {
        correction::setPartner(Table1.table(), *partner_change_line, Table3.get("partnerkod").asInt());
        Table1.refresh();
        widget<QLineEdit>("Edit81")->setText(Table3.text("nev").trimmed());
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

void TForm2::Button51Click() {
    if (partner_change_wait != 1 || !partner_change_line) return;
    try {
        // The line's counterparts lose their links to it too, and its flag
        // goes with its settled sum: earlier they were left behind.
        correction::removePartnerAndSettlements(Table1.table(), *partner_change_line);
        Table1.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    partner_change_wait = 0;
}

void TForm2::Button49Click() {
    partner_change_wait = 0;
    widget<QLineEdit>("Edit81")->clear();
    widget<QLineEdit>("Edit83")->clear();
}

void TForm2::Edit82Change() {
    if (!Table3.isOpen()) return;
    const std::string wanted = widget<QLineEdit>("Edit82")->text().trimmed().toStdString();
    try {
        if (Table3.locate({{"nev", tables::Value(wanted)}}, {.prefix = true, .ignoreCase = true}))
            widget<DbGrid>("DBGrid11")->viewport()->update();
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- amount search

void TForm2::Button50Click() {
    try {
        Table1.setFilter(correction::amountSearchFilter(widget<QLineEdit>("Edit84")->text()));
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    auto* grid = widget<DbGrid>("DBGrid12");
    grid->bind(&Table1, correction_grid_columns);
    grid->show();
}

// ---------------------------------------------------------------- swap

void TForm2::Pagecontrol1Change(int page) {
    if (page != kSwapPage) return;
    if (!platform::dialogs::confirm(this, QStringLiteral("Csere megerősítése"), QStringLiteral("Folytatja a cserét ?"))) {
        widget<QTabWidget>("Pagecontrol1")->setCurrentIndex(0);
        panelki();
        return;
    }
    const std::filesystem::path journal = companyFile(QString::fromUtf8(layout::kJournal.data()));
    Table1.close();
    Table5.close();
    try {
        correction::makeSwapWorkCopy(journal);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    try {
        Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
        Table5.openFile(correction::swapWorkCopyPath(journal), tables::OpenMode::Shared);
        const auto last = correction::lastPostingNumber(Table1.table());
        swap_last_edit->setText(last ? QString::number(*last) : QString());
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

void TForm2::Button61Click() {
    const std::filesystem::path journal = companyFile(QString::fromUtf8(layout::kJournal.data()));
    if (!tables::resolvePath(journal)) {
        platform::dialogs::message(this, kNoTable);
        return;
    }
    QLineEdit* originalEdit = swap_original_edit;
    QLineEdit* lastEdit = swap_last_edit;
    const int64_t original = correction::wholeNumberOr(originalEdit->text(), -1);
    const int64_t last = correction::wholeNumberOr(lastEdit->text(), -1);
    // The swap needs the journal to itself.
    Table1.close();
    Table5.close();
    std::optional<correction::SwapResult> result;
    QString failure;
    try {
        result = correction::swapLastPosting(journal, original, last);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    try {
        Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
        if (result && result->outcome == correction::SwapResult::Outcome::Done) {
            // A second press must not move another posting.
            originalEdit->clear();
            const auto now = correction::lastPostingNumber(Table1.table());
            lastEdit->setText(now ? QString::number(*now) : QString());
        }
    } catch (const std::exception& e) {
        if (failure.isEmpty()) failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        platform::dialogs::error(this, failure);
        return;
    }
    platform::dialogs::message(this, swapMessage(result->outcome, original, last));
}

void TForm2::Button60Click() { close(); }

void TForm2::Button46Click() {
    partner_change_wait = 0;
    if (partner_change_running) partner_change_abort = true;
    panelki();
}
