// Jobs and allocation keys of a company (munkak.dbf), without a window.
//
// A row of type 1 is a job: costs and revenues are posted to its code
// (m_szam).  Rows of types 3 and 4 are allocation keys: they name an account
// (szamlaszam) whose amounts the job costing spreads over the jobs in
// proportion to revenue or to cost.  The job costing leaves its working
// figures in osszeg and osszesen, and rows of types 2 and 5 of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "tables/dbf.h"

namespace jobs {

// The items of the screen's type list, exactly as the users know them.
const QStringList& typeItems();

// The type code of an item: its leading digit, 0 for no item (or an item
// without a leading digit).
int typeCode(const QString& item);

// The position in typeItems() of the item whose leading digit is the code;
// -1 when no item has it (a blank code included).
int itemOfType(const tables::Value& code);

// What the screen opening does to the table: every row, in physical order,
// gets osszeg and osszesen 0 and is written back; then the rows of types 2
// and 5 (the job costing's own) are deleted.  Every other row stays, whatever
// its type code, blank included.
void clearWorkingFigures(tables::Table& table);

// The edits of the screen as "Rögzít" takes them.
struct JobEntry {
    QString jobCode;  // " Munka kódja"
    QString name;     // "Megnevezés"
    QString account;  // "Könyv. számlaszám"
    QString typeItem; // the chosen item of the type list, "" when none
};

// The row with the entry written into it, by the entry's type: a job gets
// its code, an allocation key its account; the name and the type code are
// always written.  The field of a row's former type is left as it was (a job
// turned into a key keeps its m_szam).  Texts are stored as typed.  Throws
// tables::TableError for a text too wide for its field.
tables::Record withEntry(tables::Record row, const JobEntry& entry);

}  // namespace jobs
