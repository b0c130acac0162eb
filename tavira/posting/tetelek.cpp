/*
 * A non-modal window that shows either the lines of the invoice selected in the workspace's review
 * grid or the partner list, and writes a chosen partner into that invoice's header. FormActivate
 * opens the line and header tables for the direction in items_outgoing under items_folder, then
 * binds the grid according to items_mode; showItems runs it before showing the window. A double
 * click in partner mode copies the grid partner's name, code and tax number into the header found
 * by invoice number, then refreshes the workspace's Table4. Button1Click closes Table1 and hides
 * the window with closing_by_button_ set, which is the flag closeEvent checks before letting a
 * spontaneous close through.
 */
#include "posting/tetelek.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "tables/paths.h"
#include "tables/filter.h"
#include "tables/layouts.h"
#include "workspace/db_grid.h"
#include "workspace/workspace.h"

namespace {

namespace layout = tables::layout;
namespace fs = std::filesystem;

// The path of the named table inside folder's kNavFolder subfolder, as tables::resolveForWriting
// gives it back.
fs::path navFile(const QString& folder, std::string_view name) {
    return tables::resolveForWriting(fs::path(folder.toStdString()) / std::string(layout::kNavFolder) / std::string(name));
}

}  // namespace

// A window of its own beside the main window (the review screen deletes it):
// its component names are its own.
TForm1::TForm1(Workspace& ws) : QWidget(nullptr, Qt::Window), ws_(ws) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Számla tételek"));
    auto* layout = new QVBoxLayout(this);
    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    Button1 = new QPushButton(QStringLiteral("Bezár"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    Table3.setMode(tables::OpenMode::ReadOnly);
    resize(800, 400);
    connect(DBGrid1, &DbGrid::rowDoubleClicked, this, &TForm1::DBGrid1DblClick);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

QString TForm1::currentInvoice() const {
    if (!ws_.Table4.isOpen() || !ws_.Table4.hasRecord()) return {};
    return ws_.Table4.text("szamlaszam");
}

void TForm1::FormActivate() {
    const bool out = items_outgoing;
    try {
        Table1.openFile(navFile(items_folder, out ? layout::kOutgoingLines : layout::kIncomingLines),
                        tables::OpenMode::Shared);
        Table2.openFile(navFile(items_folder, out ? layout::kOutgoingHeaders : layout::kIncomingHeaders),
                        tables::OpenMode::Shared);
        // In partner mode the grid shows the partners and the method ends here, so the invoice
        // filter below runs only for "tetelek".
        if (items_mode == QStringLiteral("partnerek")) {
            Table3.openFile(fs::path(items_folder.toStdString()) / std::string(layout::kPartners),
                            tables::OpenMode::ReadOnly);
            DBGrid1->show();
            DBGrid1->bind(&Table3, {{QStringLiteral("Név"), QStringLiteral("nev"), 250},
                                    {QStringLiteral("Adószám"), QStringLiteral("adoszam"), 100},
                                    {QStringLiteral("Cím"), QStringLiteral("cim"), 350},
                                    {QStringLiteral("Parnerkód"), QStringLiteral("partnerkod"), 350}});
            return;
        }
    } catch (const std::exception& e) {
        // A table that fails to open is reported and the grid is left bound as it was.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    // A mode other than the two leaves the opened tables as they are and the grid untouched.
    if (items_mode != QStringLiteral("tetelek")) return;
    try {
        // Exactly this number: a filter text would read a final "*" as "begins with".
        const std::string number = currentInvoice().toStdString();
        // Any exception from here on, a missing szamlaszam field included, lands in the catch
        // below rather than the error dialog above.
        const int field = Table1.table().requireField("szamlaszam");
        Table1.cursor().setFilter(tables::Filter::predicate(
            [number, field](const tables::Table& t, uint32_t r) { return t.getText(r, field) == number; }));
        Table1.refresh();
        Table1.first();
        DBGrid1->show();
        DBGrid1->bind(&Table1, {{QStringLiteral("Számlaszám"), QStringLiteral("szamlaszam"), 100},
                                {QStringLiteral("Megnevezés"), QStringLiteral("megnevez"), 385},
                                {QStringLiteral("Mennyiség"), QStringLiteral("mennyiseg"), 60}});
    } catch (const std::exception&) {
        // The grid is unbound before Table1 closes, so it holds no pointer to a closed table while
        // hidden.
        DBGrid1->bind(nullptr, {});
        DBGrid1->hide();
        Table1.close();
        platform::dialogs::message(this, QStringLiteral("Nincs tétel rögzítve"));
    }
}

void TForm1::showItems() {
    FormActivate();
    show();
    raise();
    activateWindow();
}

void TForm1::DBGrid1DblClick() {
    // Only a partner row in partner mode with the header table open can be written; any other
    // double click does nothing.
    if (items_mode != QStringLiteral("partnerek") || !Table3.isOpen() || !Table3.hasRecord() || !Table2.isOpen())
        return;
    try {
        // When no header carries the current invoice number, nothing is written and no message
        // appears.
        if (!Table2.locate({{"szamlaszam", currentInvoice().toStdString()}})) return;
        // The found header's stored record, with only the three partner fields changed, is what
        // update receives.
        tables::Record rec = Table2.table().record(Table2.recno());
        rec.set("nev1", Table3.get("nev"));
        rec.set("partnerkod", Table3.get("partnerkod"));
        rec.set("adoszam", Table3.get("adoszam"));
        Table2.update(rec);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    platform::dialogs::message(this, QStringLiteral("Partner módosítva"));
    // The workspace's header table is refreshed after the write so it reads the changed partner.
    ws_.Table4.refresh();
}

void TForm1::Button1Click() {
    // The focus goes back to the main window, whose activation does nothing more in this mode.
    ws_.mode = modes::kItemsWindow;
    Table1.close();
    // The flag is true only while hide() runs, so at any other moment closeEvent refuses a close
    // that came from the window system.
    closing_by_button_ = true;
    hide();
    closing_by_button_ = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Spontaneous close events come from the window system, such as the close box; a close made by
    // code is not spontaneous and passes.
    if (event->spontaneous() && !closing_by_button_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
