#include "company_list.h"

#include <QDir>
#include <QFileInfo>

#include "ini_file.h"
#include "tables/layouts.h"
#include "tables/paths.h"

namespace companies {

namespace {

bool holdsJournal(const QString& folder) {
    return tables::resolvePath(std::filesystem::path(folder.toStdString()) / std::string(tables::layout::kJournal))
        .has_value();
}

Entry entryOf(const QString& folder) {
    const auto ini = tables::resolveForWriting(std::filesystem::path(folder.toStdString()) / std::string(tables::layout::kIniFile));
    QString name = ini::read(QString::fromStdString(ini.string()), QStringLiteral("[ADATOK]"), QStringLiteral("név1"));
    if (name.isEmpty()) name = QFileInfo(folder).fileName();
    return {name, folder};
}

}  // namespace

std::vector<Entry> list(const QString& programFolder) {
    QString root = QDir::cleanPath(programFolder);
    std::vector<Entry> out;
    if (holdsJournal(root)) out.push_back(entryOf(root));
    QDir dir(root);
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& sub : subfolders) {
        if (sub.contains(QLatin1Char('.'))) continue;  // folders with an extension are no companies
        QString folder = root + QLatin1Char('/') + sub;
        if (holdsJournal(folder)) out.push_back(entryOf(folder));
    }
    return out;
}

}  // namespace companies
