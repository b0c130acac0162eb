/*
 * Implements the Workspace's file lookups, tavira.ini access, the fixed VAT type list and two text
 * helpers. Company and current-folder names are joined to data_folder or current_folder and
 * resolved for writing. The INI calls always go through companyPath, so tavira.ini is found in any
 * letter case.
 */
#include "workspace/workspace.h"

#include <QLocale>
#include <stdexcept>

#include "tables/paths.h"
#include "workspace/ini_file.h"

std::filesystem::path Workspace::companyFile(const QString& name) const {
    return tables::resolveForWriting(std::filesystem::path(data_folder.toStdString()) / name.toStdString());
}

QString Workspace::companyPath(const QString& name) const { return QString::fromStdString(companyFile(name).string()); }

QString Workspace::currentFolderPath(const QString& name) const {
    return QString::fromStdString(
        tables::resolveForWriting(std::filesystem::path(current_folder.toStdString()) / name.toStdString()).string());
}

QString Workspace::ini_beolvas(const QString& section, const QString& key) const {
    return ini::read(companyPath(QStringLiteral("tavira.ini")), section, key);
}

void Workspace::ini_beszur(const QString& section, const QString& key, const QString& value) {
    ini::insert(companyPath(QStringLiteral("tavira.ini")), section, key, value);
}

const std::vector<Workspace::VatType>& Workspace::vat_types() {
    // Built once on the first call; the same vector is returned after that.
    static const std::vector<VatType> types = {
        {"27 %-os", "27"},   {"18 %-os", "18"},  {" 5 %-os", " 5"},  {"12 %-os", "12"},
        {"Nem listás", "--"}, {"Közérdekű adómentes", "KM"}, {"Alanyi adómentes", "AM"}, {"Tárgyi adómentes", "TM"},
    };
    return types;
}

double Workspace::sstrtofloat(const QString& text) {
    bool ok = false;
    // The C locale makes " 12.5 " parse as 12.5 whatever the user's locale, while "12,5" throws.
    double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) throw std::invalid_argument("'" + text.toStdString() + "' nem érvényes szám");
    return v;
}

QStringList Workspace::memotoarray(const QString& text) {
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only CR LF ends a line; a lone CR or LF is dropped, so "a\nb\r\nc" gives ["ab", "c"].
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            ++i;
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            current += c;
        }
    }
    // A trailing CR LF adds no empty line: "a\r\n" gives ["a"].
    if (!current.isEmpty()) lines << current;
    return lines;
}
