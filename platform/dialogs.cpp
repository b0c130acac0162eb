#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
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

// The title bar's icon and buttons beside the title, in pixels.
constexpr int kTitleBarRoom = 140;

QString programCaption(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

// Shows a box with the given buttons and returns the text of the one pressed.
QString ask(QWidget* parent, Request request) {
    // A table's lock conflict reaches the user in Hungarian only.
    request.text = QString::fromStdString(tables::userText(request.text.toStdString()));
    g_lastText = request.text;
    if (g_answerer) return g_answerer(request);
    std::unique_ptr<QMessageBox> box = newMessageBox(parent, request);
    box->exec();
    if (QAbstractButton* clicked = box->clickedButton(); clicked && request.buttons.contains(clicked->text()))
        return clicked->text();
    return request.buttons.isEmpty() ? QString() : request.buttons.last();
}

}  // namespace

std::unique_ptr<QMessageBox> newMessageBox(QWidget* parent, const Request& request) {
    auto box = std::make_unique<QMessageBox>(qtIcon(request.icon), programCaption(request.caption), request.text,
                                             QMessageBox::NoButton, parent);
    for (const QString& b : request.buttons) box->addButton(b, QMessageBox::AcceptRole);
    // A box is as wide as its text: a short text under a long title would
    // cut the title.  The window manager's title font is not known; a bold
    // one a size larger than the box's, and room for the title bar's icon
    // and buttons, is enough for the common ones.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + kTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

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
    if (printer.outputFormat() == QPrinter::PdfFormat) return QString();
    return printer.printerName();
}

}  // namespace platform::dialogs
