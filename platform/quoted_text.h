// tables::quotedValue for the texts of the windows: a value a message quotes, cut
// to a readable length.
#pragma once

#include <QString>
#include <string_view>

#include "tables/quoting.h"

namespace platform {

// A text of the tables (UTF-8) as a Qt text.
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline QString quotedValue(const QString& text) { return QString::fromStdString(tables::quotedValue(text.toStdString())); }

}  // namespace platform
