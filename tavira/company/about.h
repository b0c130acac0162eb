// The maker of the program as the about panel ("Program info.") shows it:
// kept only here.  A value left empty is shown empty after its label.
#pragma once

#include <QString>

namespace about {

inline const QString kTitle = QStringLiteral("Könyvelő program");
inline const QString kMaker = QStringLiteral("A tavira fejlesztői");
inline const QString kAddress = QStringLiteral("");
inline const QString kEmail = QStringLiteral("");
inline const QString kTelephone = QStringLiteral("");

}  // namespace about
