// The company settings file: reading and writing keys, the printer choice and
// the INI editor panel.
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "workspace/ini_file.h"
#include "platform/dialogs.h"
#include "tavira1.h"

namespace {
QString iniPathOf(const TForm2& f) { return f.companyPath(QStringLiteral("tavira.ini")); }
}  // namespace

void TForm2::nyomi_setup() {
    std::optional<QString> chosen = platform::dialogs::choosePrinter(this, current_printer);
    if (chosen && chosen->isEmpty()) {
        // "Print to a file" is no printer: the lists make their PDF without one.
        platform::dialogs::message(
            this, QStringLiteral("A „Nyomtatás fájlba (PDF)” nem nyomtató, ezért nem választható itt; a nyomtató "
                                 "beállítása nem változott.\nPDF-et nyomtató nélkül kap: vegye ki a lista „Nyomtatás” "
                                 "jelölését, és a lista PDF-je megnyílik a PDF-nézőben (onnan menthető)."));
        return;
    }
    const QString name = chosen.value_or(QString());
    if (chosen) current_printer = name;
    try {
        QStringList lines = ini::loadForWriting(iniPathOf(*this));
        ini::setPrinterName(lines, name);
        ini::save(iniPathOf(*this), lines);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

void TForm2::nyomi_betolt() {
    const QString name = ini::printerName(ini::load(iniPathOf(*this)).value_or(QStringList{QStringLiteral(";")}));
    // No printer named, none to look for: the printing system (its plugin,
    // its libraries and a connection to its server) is not asked at every
    // start.
    if (name.isEmpty()) return;
    for (const QString& printer : QPrinterInfo::availablePrinterNames())
        if (printer == name) {
            current_printer = printer;
            return;
        }
}

void TForm2::buildIniPanel() {
    QWidget* p = panel(QStringLiteral("Panel_ini"));
    auto* layout = new QVBoxLayout(p);
    Memo_ini = new QPlainTextEdit(p);
    Memo_ini->setObjectName(QStringLiteral("Memo_ini"));
    Memo_ini->setLineWrapMode(QPlainTextEdit::NoWrap);
    // What a new company fills in first (askForMissingCompanyData).
    auto* hint = new QLabel(p);
    hint->setObjectName(QStringLiteral("Label_ini_hint"));
    hint->setWordWrap(true);
    hint->hide();
    layout->addWidget(hint);
    layout->addWidget(Memo_ini);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Mentés"), p);
    save->setObjectName(QStringLiteral("Button12"));
    auto* quit = new QPushButton(QStringLiteral("Kilépés"), p);
    quit->setObjectName(QStringLiteral("Button13"));
    buttons->addWidget(save);
    buttons->addWidget(quit);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TForm2::Button12Click);
    connect(quit, &QPushButton::clicked, this, &TForm2::Button13Click);
}

void TForm2::INIszerkeszts2Click() {
    QString why;
    auto lines = ini::load(iniPathOf(*this), &why);
    if (!lines) {
        platform::dialogs::error(this, why.isEmpty() ? QStringLiteral("A beállítófájl nem nyitható meg: ") + iniPathOf(*this) : why);
        return;
    }
    mode = modes::kIniEditor;
    findChild<QLabel*>(QStringLiteral("Label_ini_hint"))->hide();
    Memo_ini->setPlainText(lines->join(QLatin1Char('\n')));
    panel(QStringLiteral("Panel_ini"))->show();
    Memo_ini->setFocus();
}

void TForm2::Button12Click() {
    try {
        ini::saveText(iniPathOf(*this), Memo_ini->toPlainText());
    } catch (const std::exception& e) {
        // Nothing was written: the editor keeps the text so that it can be mended.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    // The company's data take effect at once: the title shows the new name,
    // the lists print the new address and tax number.
    loadCompanyData();
    for (int i = 0; i <= 6; ++i) company_data[static_cast<size_t>(i)] = company_data[static_cast<size_t>(i)].trimmed();
    panelki();
}

void TForm2::askForMissingCompanyData() {
    // Only after an opening that went through, and with a file that can be
    // read: what went wrong has been said already.
    if (!company_data[1].trimmed().isEmpty() || !Table1.isOpen() || !ini::load(iniPathOf(*this))) return;
    INIszerkeszts2Click();
    QLabel* hint = findChild<QLabel*>(QStringLiteral("Label_ini_hint"));
    hint->setText(QStringLiteral(
        "A cég adatai még nincsenek megadva. Írja be az [ADATOK] részbe a cég nevét (név1=), címét (ir_szám=, "
        "város=, közterület=, közter_jelleg=, házszám=) és adószámát (adószám=), majd nyomja meg a „Mentés” gombot. "
        "Később a Karbantartás / INI szerkesztés menüpontban módosíthatja őket."));
    hint->show();
}

void TForm2::Button13Click() { panelki(); }
