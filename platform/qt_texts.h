// Qt's own texts (the buttons of its dialogs, the print dialog, the context
// menus of edit fields) in Hungarian, in both programs.
#pragma once

#include <QString>
#include <vector>

class QDateTimeEdit;

namespace platform {

// The folder of Qt's translations of this installation's Qt.
QString qtTranslationsFolder();

// Installs Qt's Hungarian translation (qtbase_hu from the distribution's Qt
// translations package) in the running application, whatever the user's
// locale: the programs speak Hungarian only. Called once at the start, after
// the application object is made. False when the translation is not
// installed: a note goes to the standard error and Qt's texts stay English.
// Also installs, after it, the program's own Hungarian for the few texts of
// Qt's dialogs that Qt's translation lacks (the print dialog's double-sided
// printing and its "Advanced" tab, the file dialog's "Folder"), whether or not
// Qt's translation is there.
bool installHungarianQtTexts(const QString& folder = qtTranslationsFolder());

// The Hungarian texts of Qt's dialogs that the program supplies itself:
// (context, source, disambiguation or empty) -> the Hungarian.
struct OwnQtText {
    const char* context;
    const char* source;
    const char* disambiguation;
    const char* hungarian;
};
const std::vector<OwnQtText>& ownQtTexts();

// A date edit whose calendar speaks Hungarian (month and day names, the week
// starting on Monday) whatever the user's locale.  The calendar is made when
// the edit first comes on the screen or is first used.
void useHungarianCalendar(QDateTimeEdit* edit);

}  // namespace platform
