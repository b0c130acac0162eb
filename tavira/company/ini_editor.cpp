// The company settings file: the printer choice and the INI editor panel.
#include "company/ini_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "workspace/ini_file.h"
#include "workspace/workspace.h"

namespace company {

namespace {
QString iniPathOf(const Workspace& ws) { return ws.companyPath(QStringLiteral("tavira.ini")); }
}  // namespace

void nyomi_setup(Workspace& ws) {
    std::optional<QString> chosen = platform::dialogs::choosePrinter(ws.mainWindow(), ws.current_printer);
    if (chosen && chosen->isEmpty()) {
        // "Print to a file" is no printer: the lists make their PDF without one.
        platform::dialogs::message(
            ws.mainWindow(), QStringLiteral("A „Nyomtatás fájlba (PDF)” nem nyomtató, ezért nem választható itt; a nyomtató "
                                            "beállítása nem változott.\nPDF-et nyomtató nélkül kap: vegye ki a lista „Nyomtatás” "
                                            "jelölését, és a lista PDF-je megnyílik a PDF-nézőben (onnan menthető)."));
        return;
    }
    const QString name = chosen.value_or(QString());
    if (chosen) ws.current_printer = name;
    try {
        QStringList lines = ini::loadForWriting(iniPathOf(ws));
        ini::setPrinterName(lines, name);
        ini::save(iniPathOf(ws), lines);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
    }
}

void nyomi_betolt(Workspace& ws) {
    const QString name = ini::printerName(ini::load(iniPathOf(ws)).value_or(QStringList{QStringLiteral(";")}));
    // No printer named, none to look for: the printing system (its plugin,
    // its libraries and a connection to its server) is not asked at every
    // start.
    if (name.isEmpty()) return;
    for (const QString& printer : QPrinterInfo::availablePrinterNames())
        if (printer == name) {
            ws.current_printer = printer;
            return;
        }
}

IniPanel::IniPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_ini"));
    auto* layout = new QVBoxLayout(this);
    Memo_ini = new QPlainTextEdit(this);
    Memo_ini->setObjectName(QStringLiteral("Memo_ini"));
    Memo_ini->setLineWrapMode(QPlainTextEdit::NoWrap);
    // What a new company fills in first (askForMissingCompanyData).
    Label_ini_hint = new QLabel(this);
    Label_ini_hint->setObjectName(QStringLiteral("Label_ini_hint"));
    Label_ini_hint->setWordWrap(true);
    Label_ini_hint->hide();
    layout->addWidget(Label_ini_hint);
    layout->addWidget(Memo_ini);
    auto* buttons = new QHBoxLayout;
    Button12 = new QPushButton(QStringLiteral("Mentés"), this);
    Button12->setObjectName(QStringLiteral("Button12"));
    Button13 = new QPushButton(QStringLiteral("Kilépés"), this);
    Button13->setObjectName(QStringLiteral("Button13"));
    buttons->addWidget(Button12);
    buttons->addWidget(Button13);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(Button12, &QPushButton::clicked, this, &IniPanel::Button12Click);
    connect(Button13, &QPushButton::clicked, this, &IniPanel::Button13Click);
}

void IniPanel::INIszerkeszts2Click() {
    QString why;
    auto lines = ini::load(iniPathOf(ws_), &why);
    if (!lines) {
        platform::dialogs::error(ws_.mainWindow(),
                                 why.isEmpty() ? QStringLiteral("A beállítófájl nem nyitható meg: ") + iniPathOf(ws_) : why);
        return;
    }
    ws_.mode = modes::kIniEditor;
    Label_ini_hint->hide();
    Memo_ini->setPlainText(lines->join(QLatin1Char('\n')));
    show();
    Memo_ini->setFocus();
}

void IniPanel::Button12Click() {
    try {
        ini::saveText(iniPathOf(ws_), Memo_ini->toPlainText());
    } catch (const std::exception& e) {
        // Nothing was written: the editor keeps the text so that it can be mended.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    // The company's data take effect at once: the title shows the new name,
    // the lists print the new address and tax number.
    if (ws_.reload_company_data) ws_.reload_company_data();
    for (int i = 0; i <= 6; ++i) ws_.company_data[static_cast<size_t>(i)] = ws_.company_data[static_cast<size_t>(i)].trimmed();
    ws_.panelki();
}

void IniPanel::askForMissingCompanyData() {
    // Only after an opening that went through, and with a file that can be
    // read: what went wrong has been said already.
    if (!ws_.company_data[1].trimmed().isEmpty() || !ws_.Table1.isOpen() || !ini::load(iniPathOf(ws_))) return;
    INIszerkeszts2Click();
    Label_ini_hint->setText(QStringLiteral(
        "A cég adatai még nincsenek megadva. Írja be az [ADATOK] részbe a cég nevét (név1=), címét (ir_szám=, "
        "város=, közterület=, közter_jelleg=, házszám=) és adószámát (adószám=), majd nyomja meg a „Mentés” gombot. "
        "Később a Karbantartás / INI szerkesztés menüpontban módosíthatja őket."));
    Label_ini_hint->show();
}

void IniPanel::Button13Click() { ws_.panelki(); }

}  // namespace company
