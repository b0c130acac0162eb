// Qt's own texts (the buttons of its dialogs, the print dialog, the context
// menus of edit fields) in Hungarian, in both programs.
#pragma once

#include <QString>

namespace platform {

// The folder of Qt's translations of this installation's Qt.
QString qtTranslationsFolder();

// Installs Qt's Hungarian translation (qtbase_hu from the distribution's Qt
// translations package) in the running application, whatever the user's
// locale: the programs speak Hungarian only. Called once at the start, after
// the application object is made. False when the translation is not
// installed: a note goes to the standard error and Qt's texts stay English.
bool installHungarianQtTexts(const QString& folder = qtTranslationsFolder());

}  // namespace platform
