// tables::quotedValue for the texts of the windows: a value a message quotes, cut
// to a readable length.
#pragma once

#include <QString>

#include "tables/quoting.h"

namespace platform {

inline QString quotedValue(const QString& text) { return QString::fromStdString(tables::quotedValue(text.toStdString())); }

}  // namespace platform
