#include "company_list.h"

#include <QDir>
#include <QFileInfo>

#include "workspace/ini_file.h"
#include "old_data_swap.h"
#include "tables/layouts.h"
#include "tables/paths.h"

namespace companies {

namespace {

// A folder with a journal, or one whose conversion stopped while it put the
// new tables in place (the opening completes it).
bool holdsJournal(const QString& folder) {
    const std::filesystem::path path = folder.toStdString();
    return tables::resolvePath(path / std::string(tables::layout::kJournal)).has_value() || olddata::swapPending(path);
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
