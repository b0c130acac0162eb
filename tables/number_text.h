// Numbers as text the way the tables and every file of the program write
// them, whatever the process's locale: QApplication takes LC_NUMERIC from the
// desktop, and a Hungarian one makes printf write, and strtod expect, a
// decimal comma.  These use std::to_chars, which no locale touches: '.'
// before the decimals, no thousands separator, '-' before a negative number.
// (Reading is std::from_chars for the same reason.)
#pragma once

#include <string>

namespace tables {

// Exactly `decimals` decimals, the stored binary value rounded to the nearest
// (as printf's %.*f rounds it).  Empty when the text would not fit 1 KiB.
std::string fixedText(double value, int decimals);

// The shortest text that reads back as the same double ("2.5", "1e+300").
std::string shortestText(double value);

}  // namespace tables
