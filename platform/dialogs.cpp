#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "tables/dbf.h"

namespace platform::dialogs {

namespace {

Answerer g_answerer;
QString g_lastText;

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString programCaption(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

// Shows a box with the given buttons and returns the text of the one pressed.
QString ask(QWidget* parent, Request request) {
    // A table's lock conflict reaches the user in Hungarian only.
    request.text = QString::fromStdString(tables::userText(request.text.toStdString()));
    g_lastText = request.text;
    if (g_answerer) return g_answerer(request);
    QMessageBox box(qtIcon(request.icon), programCaption(request.caption), request.text, QMessageBox::NoButton, parent);
    QList<QPushButton*> buttons;
    for (const QString& b : request.buttons) buttons << box.addButton(b, QMessageBox::AcceptRole);
    box.exec();
    for (int i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return request.buttons[i];
    return request.buttons.isEmpty() ? QString() : request.buttons.last();
}

}  // namespace

void setAnswerer(Answerer answerer) { g_answerer = std::move(answerer); }

QString lastText() { return g_lastText; }

void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) {
    ask(parent, {Request::Kind::Message, caption, text, {kOk}, icon});
}

void error(QWidget* parent, const QString& text) {
    ask(parent, {Request::Kind::Message, QString(), text, {kOk}, Icon::Error});
}

void showingErrors(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        error(parent, QString::fromUtf8(e.what()));
    }
}

bool confirm(QWidget* parent, const QString& caption, const QString& text, Icon icon) {
    return ask(parent, {Request::Kind::Confirm, caption, text, {kYes, kNo}, icon}) == kYes;
}

std::optional<QString> input(QWidget* parent, const QString& caption, const QString& label, const QString& text) {
    g_lastText = label;
    if (g_answerer) {
        QString answer = g_answerer({Request::Kind::Input, caption, label, {kOk, kCancel}, Icon::None});
        if (answer == kCancel) return std::nullopt;
        return answer;
    }
    bool ok = false;
    QString value = QInputDialog::getText(parent, programCaption(caption), label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> choosePrinter(QWidget* parent, const QString& current) {
    g_lastText = QStringLiteral("Nyomtató");
    if (g_answerer) {
        QString answer = g_answerer({Request::Kind::Printer, QStringLiteral("Nyomtató"), current, {kOk, kCancel}, Icon::None});
        if (answer == kCancel) return std::nullopt;
        return answer;
    }
    QPrinter printer;
    if (!current.isEmpty()) printer.setPrinterName(current);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return printer.printerName();
}

}  // namespace platform::dialogs
