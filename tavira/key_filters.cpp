// Key filters of number fields.
#include <QCoreApplication>
#include <QKeyEvent>

#include "tavira1.h"

namespace {
bool isDigitKey(const QString& text) { return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'); }
bool passesAlways(QKeyEvent* e) {
    // Backspace, and keys that type nothing (arrows, Tab, Enter, Delete...), are not filtered.
    return e->key() == Qt::Key_Backspace || e->text().isEmpty() || e->text()[0] < QLatin1Char(' ');
}
}  // namespace

bool TForm2::egeszszam_be(QWidget* field, QKeyEvent* event) {
    if (passesAlways(event)) return false;
    const QString t = event->text();
    if (t == QStringLiteral("-")) {
        // A minus also moves the cursor one step right.
        QWidget* target = field->focusProxy() ? field->focusProxy() : field;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
        return false;
    }
    return !isDigitKey(t);
}

bool TForm2::tizedesszam_be(QWidget*, QKeyEvent* event) {
    if (passesAlways(event)) return false;
    const QString t = event->text();
    return !(isDigitKey(t) || t == QStringLiteral("-") || t == QStringLiteral("."));
}

void TForm2::useWholeNumberKeys(QWidget* field) { key_filters_.emplace_back(field, 1); }
void TForm2::useAmountKeys(QWidget* field) { key_filters_.emplace_back(field, 2); }
