// Which folders are companies: the program folder and its immediate
// subfolders that hold a journal (sz_tavir.dbf in any letter case) or the
// note of an old-data conversion that stopped while it put its tables in place.
#pragma once

#include <QString>
#include <vector>

namespace companies {

struct Entry {
    QString name;    // the company name "név1" of its tavira.ini, or the folder's name
    QString folder;  // without a trailing slash
};

// The program folder first (when it is a company), then the subfolders in
// name order, so that a position in the list stays the same between calls.
std::vector<Entry> list(const QString& programFolder);

}  // namespace companies
