// Every message box, confirmation, input box and printer dialog of the program
// goes through here, so that a test can answer them and nothing blocks a run.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace platform::dialogs {

enum class Icon { None, Information, Warning, Error, Question };

struct Request {
    enum class Kind { Message, Confirm, Input, Printer } kind = Kind::Message;
    QString caption;
    QString text;
    QStringList buttons;  // the buttons offered, in order
    Icon icon = Icon::None;
};

// When set, dialogs are not shown: the answerer returns the text of the button
// pressed, or the text typed into an input box ("Mégse" cancels), or the
// printer's name.
using Answerer = std::function<QString(const Request&)>;
void setAnswerer(Answerer answerer);

inline const QString kYes = QStringLiteral("Igen");
inline const QString kNo = QStringLiteral("Nem");
inline const QString kOk = QStringLiteral("OK");
inline const QString kCancel = QStringLiteral("Mégse");

// A message with an OK button; the caption is the program's name when empty.
void message(QWidget* parent, const QString& text, const QString& caption = {}, Icon icon = Icon::None);
// The standard error box of an action that failed.
void error(QWidget* parent, const QString& text);
// Runs action; an exception it throws is shown in the error box, not passed on.
void showingErrors(QWidget* parent, const std::function<void()>& action);
// A Yes/No question: true for Yes.
bool confirm(QWidget* parent, const QString& caption, const QString& text, Icon icon = Icon::Question);
// A line of text; nullopt when cancelled.
std::optional<QString> input(QWidget* parent, const QString& caption, const QString& label, const QString& text = {});
// The system's print dialog: the chosen printer's name, nullopt when cancelled,
// an empty name when the dialog's print to a file (PDF) was chosen, which is
// no printer.
std::optional<QString> choosePrinter(QWidget* parent, const QString& current);

// The text of the last dialog shown or answered.
QString lastText();

// The box that a message or a question shows (made, not shown): wide enough
// for its whole title besides the window's buttons, however short its text.
std::unique_ptr<QMessageBox> newMessageBox(QWidget* parent, const Request& request);

}  // namespace platform::dialogs
