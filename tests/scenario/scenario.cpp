// The scenario player: plays a bookkeeper's use of a program's window from a
// script, one step a line, and checks what the window shows.
//
//   scenario [--program tavira|yearopen] [--task NAME] FOLDER SCRIPT
//
// starts the program's main window offscreen and plays SCRIPT.  tavira (the
// default): the bookkeeping program's main window with FOLDER as its program
// folder.  yearopen: the year-change program's window, started in FOLDER as
// its current folder, as the bookkeeping program starts it; its run stops the
// running programs named NAME (a name or a full path, see
// platform::processes::stopPrograms), and none without --task, so that a test
// names only programs it started itself.  Exit status 0 when every step ran
// and every check held; otherwise 1, with the failing line and what was found
// on stderr.  Steps:
//
//   menu TOP/ITEM[/ITEM]      a menu item by its captions ("menu Kilépés" for the top-level item);
//                             "\/" stands for a "/" inside a caption ("menu Listák/Szállító\/vevő lista")
//   click NAME                a click on a widget
//   dblclick NAME [ROW]       a double click on a widget, or on a row of a list or grid
//   set NAME TEXT             replaces an edit's, box's or memo's text as typing would
//   key NAME KEY              a key pressed in the widget (Return, Space, Escape, Tab, F2, Ctrl+A, x...)
//   choose NAME INDEX         picks a box's, list's or tab widget's item
//   check NAME on|off         sets a check box as a click would
//   date NAME yyyy.MM.dd.     sets a date edit
//   answer TEXT               queues the answer of the next dialog: a button's text, the text
//                             typed into an input box ("Mégse" cancels) or a printer's name
//   expect NAME TEXT          the widget's text (a list: its items joined by "|";
//                             "Form2": the main window's title)
//   expect-contains NAME TEXT the widget's text holds TEXT
//   expect-message TEXT       the text of the last dialog
//   expect-message-contains TEXT  the text of the last dialog holds TEXT
//   expect-mode VALUE         the main window's `mode` (VALUE may be empty; tavira only)
//   expect-ended              the main window has closed: the program ends
//   expect-restart yes|no     whether the program starts itself again once it has ended (tavira only)
//   expect-visible NAME yes|no  (NAME "MainMenu1": the menu bar)
//   expect-focus NAME         the focused widget (or its nearest named parent)
//   print NAME                prints the widget's text
//   hold-mode VALUE           sets `mode` to VALUE and waits while it stays so, as a
//                             handler that waits for the user's choice does (for the
//                             player's own tests: the next steps run inside the wait;
//                             tavira only)
//
// Blank lines and lines starting with # are skipped.  A step's words are
// separated by one blank and its last argument is the rest of the line, taken
// as is.  In TEXT arguments \n, \r, \t and \\ stand for a line feed, a carriage
// return, a tab and a backslash, and ${FOLDER} for the program folder.
//
// Each step starts from the event loop that is current when the program waits
// for the user: after the previous step's events are done, or inside a
// handler that waits on `mode` in a nested loop.  Answer lines before the first
// other step are queued before the window is made.  When the main window
// closes, the remaining steps that need no window (expect-message,
// expect-mode, expect-ended, answer) still run; any other step then fails.
// When the script ends with the window open, the run stops there: the program
// is not closed.  A run that takes longer than SCENARIO_TIMEOUT seconds
// (default 60) fails.
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>
#include <unistd.h>

#include "platform/dialogs.h"
#include "platform/qt_texts.h"
#include "tables/dbf.h"
#include "tavira1.h"
#include "yearopen1.h"

namespace {

struct Step {
    int line = 0;
    QString text;     // the whole line, for messages
    QString command;
    QString name;     // the widget's name, for steps that name one
    QString rest;     // the last argument: the rest of the line
};

enum class Arguments { One, NameAndRest };

struct Command {
    const char* word;
    Arguments arguments;
    bool needsWindow;
};

const Command kCommands[] = {
    {"menu", Arguments::One, true},
    {"click", Arguments::One, true},
    {"dblclick", Arguments::NameAndRest, true},
    {"set", Arguments::NameAndRest, true},
    {"key", Arguments::NameAndRest, true},
    {"choose", Arguments::NameAndRest, true},
    {"check", Arguments::NameAndRest, true},
    {"date", Arguments::NameAndRest, true},
    {"answer", Arguments::One, false},
    {"expect", Arguments::NameAndRest, true},
    {"expect-contains", Arguments::NameAndRest, true},
    {"expect-message", Arguments::One, false},
    {"expect-message-contains", Arguments::One, false},
    {"expect-mode", Arguments::One, false},
    {"expect-ended", Arguments::One, false},
    {"expect-restart", Arguments::One, false},
    {"expect-visible", Arguments::NameAndRest, true},
    {"expect-focus", Arguments::One, true},
    {"print", Arguments::One, true},
    {"hold-mode", Arguments::One, true},
};

// Where a user clicks a check box or a radio button: on its indicator (a
// box that its layout stretches is not toggled by a click beyond its label).
QPoint indicatorCentre(QAbstractButton* b) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
    if (!radio && !qobject_cast<QCheckBox*>(b)) return b->rect().center();
    const QRect r = b->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                               &option, b);
    return r.isValid() ? r.center() : b->rect().center();
}

const Command* commandOf(const QString& word) {
    for (const Command& c : kCommands)
        if (word == QLatin1String(c.word)) return &c;
    return nullptr;
}

// A failed step: what was found, for the message.
struct StepFailure {
    QString found;
};

[[noreturn]] void failWith(const QString& found) { throw StepFailure{found}; }

QString quoted(const QString& s) {
    QString t = s;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

void writeErr(const QString& s) {
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fflush(stderr);
}

void writeOut(const QString& s) {
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

// What the watchdog tells: the script and the line being played.
std::atomic<int> g_watchedLine{0};
std::string g_scriptName;

class Player : public QObject {
public:
    Player(QString script, QString folder, std::vector<Step> steps)
        : script_(std::move(script)), folder_(std::move(folder)), steps_(std::move(steps)) {}

    // Queues the answer lines that come before the first other step.
    void queueLeadingAnswers() {
        while (next_ < steps_.size() && steps_[next_].command == QLatin1String("answer")) {
            answers_.push_back(expand(steps_[next_].rest));
            ++next_;
        }
    }

    QString answerDialog(const platform::dialogs::Request& r) {
        using Kind = platform::dialogs::Request::Kind;
        const char* kind = r.kind == Kind::Message ? "message" : r.kind == Kind::Confirm ? "question" : r.kind == Kind::Input ? "input box" : "printer dialog";
        const QString what = QStringLiteral("%1 %2%3").arg(QLatin1String(kind), r.caption.isEmpty() ? QString() : quoted(r.caption) + QLatin1Char(' '), quoted(r.text));
        if (answers_.empty()) {
            writeOut(QStringLiteral("dialog: %1 -> no answer\n").arg(what));
            abortRun(QStringLiteral("a dialog came with no answer queued: %1").arg(what));
        }
        const QString answer = answers_.front();
        answers_.pop_front();
        writeOut(QStringLiteral("dialog: %1 -> %2\n").arg(what, quoted(answer)));
        if ((r.kind == Kind::Message || r.kind == Kind::Confirm) && !r.buttons.contains(answer))
            abortRun(QStringLiteral("the answer %1 is no button of the %2 (buttons: %3)")
                         .arg(quoted(answer), what, r.buttons.join(QStringLiteral(", "))));
        return answer;
    }

    // form: the window the script plays on; bookkeeping: the same window when
    // it is the bookkeeping program's, whose menu bar and `mode` steps use.
    void start(QWidget* form, TForm2* bookkeeping) {
        form_ = form;
        bookkeeping_ = bookkeeping;
        // The next step is queued whenever the event loop that runs is about
        // to wait for input: the main loop, or a handler's wait on `mode`.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] { queueNext(); });
        queueNext();
    }

    // After the event loop has ended (the main window closed): the steps left.
    int finish() {
        if (!finished_) runWithoutWindow();
        return failed_ ? 1 : 0;
    }

private:
    void queueNext() {
        if (queued_ || finished_) return;
        queued_ = true;
        runAfterPasses(3);
    }

    // Runs the next step after a few rounds of posted events, so that the
    // events that the last step posted are handled first.
    void runAfterPasses(int passes) {
        QTimer::singleShot(0, this, [this, passes] {
            if (passes > 1) return runAfterPasses(passes - 1);
            queued_ = false;
            runNext();
        });
    }

    bool windowClosed() const { return form_ && !form_->isVisible(); }

    void runNext() {
        if (finished_) return;
        if (windowClosed()) {
            runWithoutWindow();
            leave();
            return;
        }
        if (next_ >= steps_.size()) {
            end();
            return;
        }
        const Step& step = steps_[next_++];
        running_.push_back(step.line);
        g_watchedLine = step.line;
        try {
            play(step);
        } catch (const StepFailure& f) {
            running_.pop_back();
            report(step, f.found);
            end();
            return;
        }
        running_.pop_back();
    }

    // The main window has closed: only the steps that need no window can run.
    void runWithoutWindow() {
        finished_ = true;
        while (next_ < steps_.size() && !failed_) {
            const Step& step = steps_[next_++];
            g_watchedLine = step.line;
            try {
                if (commandOf(step.command)->needsWindow) failWith(QStringLiteral("the main window has closed"));
                play(step);
            } catch (const StepFailure& f) {
                report(step, f.found);
            }
        }
        checkAnswersUsed();
    }

    void end() {
        finished_ = true;
        checkAnswersUsed();
        leave();
    }

    // The end of the run.  While the window is open the session stops here,
    // wherever the program is (perhaps inside a handler's wait, whose loop
    // would not end): nothing more of the program runs.  A program that has
    // closed its window ends as it does.
    void leave() {
        const int code = failed_ ? 1 : 0;
        if (!windowClosed()) {
            std::fflush(nullptr);
            std::_Exit(code);
        }
        QCoreApplication::exit(code);
    }

    void checkAnswersUsed() {
        if (answers_.empty() || failed_) return;
        QStringList left;
        for (const QString& a : answers_) left << quoted(a);
        writeErr(QStringLiteral("%1: answers queued for dialogs that never came: %2\n").arg(script_, left.join(QStringLiteral(", "))));
        failed_ = true;
    }

    void report(const Step& step, const QString& found) {
        failed_ = true;
        writeErr(QStringLiteral("%1:%2: %3\n    %4\n").arg(script_).arg(step.line).arg(step.text, found));
    }

    [[noreturn]] void abortRun(const QString& why) {
        QString where = running_.empty() ? (next_ == 0 ? QStringLiteral("before the first step")
                                                       : QStringLiteral("after line %1").arg(steps_[next_ - 1].line))
                                         : QStringLiteral("line %1").arg(running_.back());
        writeErr(QStringLiteral("%1: %2: %3\n").arg(script_, where, why));
        std::fflush(nullptr);
        std::_Exit(1);
    }

    QString expand(QString text) const {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                const QChar n = text[i + 1];
                if (n == QLatin1Char('n')) out += QLatin1Char('\n');
                else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
                else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
                else if (n == QLatin1Char('\\')) out += QLatin1Char('\\');
                else { out += c; continue; }
                ++i;
            } else {
                out += c;
            }
        }
        out.replace(QStringLiteral("${FOLDER}"), folder_);
        return out;
    }

    // ------------------------------------------------------------ widgets

    // The bookkeeping program's main window, for the steps that only it serves.
    TForm2& bookkeeping() const {
        if (!bookkeeping_) failWith(QStringLiteral("the year-change window has no menu bar and no mode"));
        return *bookkeeping_;
    }

    QWidget* find(const QString& name) const {
        if (form_->objectName() == name) return form_;
        if (auto* w = form_->findChild<QWidget*>(name)) return w;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == form_) continue;
            if (top->objectName() == name) return top;
            if (auto* w = top->findChild<QWidget*>(name)) return w;
        }
        failWith(QStringLiteral("no widget is named %1").arg(name));
    }

    static QString describe(QWidget* w) {
        return QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
    }

    // A user can act only on a widget that is on the screen and enabled.
    static void requireUsable(QWidget* w) {
        if (!w->isVisible()) failWith(QStringLiteral("%1 is not visible").arg(describe(w)));
        if (!w->isEnabled()) failWith(QStringLiteral("%1 is not enabled").arg(describe(w)));
    }

    static QString textOf(QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
        if (auto* m = qobject_cast<QTextEdit*>(w)) return m->toPlainText();
        if (auto* d = qobject_cast<QDateTimeEdit*>(w)) return d->text();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
        if (auto* l = qobject_cast<QListWidget*>(w)) {
            QStringList items;
            for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
            return items.join(QLatin1Char('|'));
        }
        if (auto* t = qobject_cast<QTabWidget*>(w)) return t->tabText(t->currentIndex());
        if (w->isWindow()) return w->windowTitle();
        failWith(QStringLiteral("%1 has no text").arg(describe(w)));
    }

    // The widget that has the focus, or the one that gets it when the window is activated.
    QWidget* focused() const {
        QWidget* w = QApplication::focusWidget();
        if (!w) w = form_->focusWidget();
        // Parts of a widget (a box's edit, a list's viewport) stand for the widget.
        while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))) w = w->parentWidget();
        return w;
    }

    // The captions of a menu path: "/" separates them, "\\/" stands for a "/"
    // inside a caption ("Listák/Szállító\\/vevő lista").
    static QStringList menuPath(const QString& text) {
        QStringList path(QString{});
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('/')) {
                path.last() += QLatin1Char('/');
                ++i;
            } else if (text[i] == QLatin1Char('/')) {
                path << QString();
            } else {
                path.last() += text[i];
            }
        }
        return path;
    }

    QAction* menuAction(const Step& step, QList<QMenu*>& opened) const {
        const QStringList path = menuPath(step.rest);
        QMenuBar* bar = bookkeeping().menuBar();
        if (!bar->isVisible()) failWith(QStringLiteral("the menu bar is not on the window"));
        if (!bar->isEnabled()) failWith(QStringLiteral("the menu bar is not enabled"));
        QList<QAction*> actions = bar->actions();
        QAction* found = nullptr;
        for (qsizetype i = 0; i < path.size(); ++i) {
            found = nullptr;
            for (QAction* a : actions)
                if (a->text() == path[i] && a->isVisible()) {
                    found = a;
                    break;
                }
            if (!found) {
                QStringList there;
                for (QAction* a : actions)
                    if (!a->isSeparator()) there << quoted(a->text());
                failWith(QStringLiteral("no menu item %1 (there are %2)").arg(quoted(path[i]), there.join(QStringLiteral(", "))));
            }
            if (!found->isEnabled()) failWith(QStringLiteral("the menu item %1 is not enabled").arg(quoted(path[i])));
            if (i + 1 < path.size()) {
                if (!found->menu()) failWith(QStringLiteral("the menu item %1 has no submenu").arg(quoted(path[i])));
                opened << found->menu();
                actions = found->menu()->actions();
            } else if (found->menu()) {
                failWith(QStringLiteral("the menu item %1 opens a submenu; name one of its items").arg(quoted(path[i])));
            }
        }
        return found;
    }

    static QModelIndex rowIndex(QAbstractItemView* view, const QString& rowText) {
        bool ok = false;
        const int row = rowText.toInt(&ok);
        QAbstractItemModel* model = view->model();
        if (!ok || !model || row < 0 || row >= model->rowCount(view->rootIndex()))
            failWith(QStringLiteral("%1 has no row %2 (it has %3)")
                         .arg(describe(view), rowText)
                         .arg(model ? model->rowCount(view->rootIndex()) : 0));
        const int column = std::max(view->currentIndex().column(), 0);
        QModelIndex index = model->index(row, column, view->rootIndex());
        view->scrollTo(index);
        if (!view->visualRect(index).intersects(view->viewport()->rect()))
            failWith(QStringLiteral("row %1 of %2 is not on the screen").arg(rowText, describe(view)));
        return index;
    }

    static QKeyCombination keyOf(QString text) {
        text.replace(QLatin1String("PageUp"), QLatin1String("PgUp")).replace(QLatin1String("PageDown"), QLatin1String("PgDown"));
        const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) failWith(QStringLiteral("no such key: %1").arg(quoted(text)));
        return sequence[0];
    }

    // ------------------------------------------------------------ steps

    void play(const Step& step) {
        const QString& c = step.command;
        if (c == QLatin1String("answer")) {
            answers_.push_back(expand(step.rest));
        } else if (c == QLatin1String("expect-message")) {
            const QString want = expand(step.rest);
            const QString got = platform::dialogs::lastText();
            if (got != want) failWith(QStringLiteral("the last dialog said %1").arg(quoted(got)));
        } else if (c == QLatin1String("expect-message-contains")) {
            const QString got = platform::dialogs::lastText();
            if (!got.contains(expand(step.rest))) failWith(QStringLiteral("the last dialog said %1").arg(quoted(got)));
        } else if (c == QLatin1String("expect-mode")) {
            const QString want = expand(step.rest);
            if (bookkeeping().mode != want) failWith(QStringLiteral("mode is %1").arg(quoted(bookkeeping().mode)));
        } else if (c == QLatin1String("expect-ended")) {
            if (!windowClosed()) failWith(QStringLiteral("the main window is still open"));
        } else if (c == QLatin1String("expect-restart")) {
            const bool want = step.rest == QLatin1String("yes");
            if (bookkeeping().restart_after_close != want)
                failWith(want ? QStringLiteral("the program would not start again")
                              : QStringLiteral("the program would start again"));
        } else if (c == QLatin1String("menu")) {
            QList<QMenu*> opened;
            QAction* action = menuAction(step, opened);
            // As a user opens the menus and picks the item: each menu is about
            // to show, then every menu closes, then the item's action triggers.
            for (QMenu* m : opened) emit m->aboutToShow();
            for (auto it = opened.rbegin(); it != opened.rend(); ++it) emit(*it)->aboutToHide();
            action->trigger();
        } else if (c == QLatin1String("click")) {
            QWidget* w = find(step.rest);
            requireUsable(w);
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        } else if (c == QLatin1String("dblclick")) {
            QWidget* w = find(step.name);
            requireUsable(w);
            if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !step.rest.isEmpty()) {
                const QModelIndex index = rowIndex(view, step.rest);
                const QPoint at = view->visualRect(index).center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                if (view->currentIndex().row() != index.row())
                    failWith(QStringLiteral("a click on row %1 left row %2 current").arg(step.rest).arg(view->currentIndex().row()));
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            } else if (!step.rest.isEmpty()) {
                failWith(QStringLiteral("%1 has no rows").arg(describe(w)));
            } else {
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
                QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
            }
        } else if (c == QLatin1String("set")) {
            setText(find(step.name), expand(step.rest));
        } else if (c == QLatin1String("key")) {
            QWidget* w = find(step.name);
            requireUsable(w);
            // Keys go to the focused control: the user has put the focus there.
            if (w->focusPolicy() != Qt::NoFocus && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
            if (step.rest.size() == 1) {
                // One character: the key that types it.
                const QChar ch = step.rest[0];
                QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
            } else {
                const QKeyCombination k = keyOf(step.rest);
                QTest::keyClick(w, k.key(), k.keyboardModifiers());
            }
        } else if (c == QLatin1String("choose")) {
            choose(find(step.name), step.rest);
        } else if (c == QLatin1String("check")) {
            auto* b = qobject_cast<QAbstractButton*>(find(step.name));
            if (!b || !b->isCheckable()) failWith(QStringLiteral("%1 is no check box").arg(step.name));
            requireUsable(b);
            if (step.rest != QLatin1String("on") && step.rest != QLatin1String("off")) failWith(QStringLiteral("say on or off"));
            const bool want = step.rest == QLatin1String("on");
            if (b->isChecked() != want) QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, indicatorCentre(b));
            if (b->isChecked() != want) failWith(QStringLiteral("a click left %1 %2").arg(step.name, b->isChecked() ? "on" : "off"));
        } else if (c == QLatin1String("date")) {
            auto* d = qobject_cast<QDateTimeEdit*>(find(step.name));
            if (!d) failWith(QStringLiteral("%1 is no date edit").arg(step.name));
            requireUsable(d);
            const QDate date = QDate::fromString(step.rest, QStringLiteral("yyyy.MM.dd."));
            if (!date.isValid()) failWith(QStringLiteral("%1 is no date written yyyy.MM.dd.").arg(quoted(step.rest)));
            d->setDate(date);
            if (d->date() != date) failWith(QStringLiteral("%1 took %2").arg(step.name, d->date().toString(QStringLiteral("yyyy.MM.dd."))));
        } else if (c == QLatin1String("expect")) {
            const QString got = textOf(find(step.name));
            if (got != expand(step.rest)) failWith(QStringLiteral("%1 shows %2").arg(step.name, quoted(got)));
        } else if (c == QLatin1String("expect-contains")) {
            const QString got = textOf(find(step.name));
            if (!got.contains(expand(step.rest))) failWith(QStringLiteral("%1 shows %2").arg(step.name, quoted(got)));
        } else if (c == QLatin1String("expect-visible")) {
            if (step.rest != QLatin1String("yes") && step.rest != QLatin1String("no")) failWith(QStringLiteral("say yes or no"));
            const bool visible = find(step.name)->isVisible();
            if (visible != (step.rest == QLatin1String("yes")))
                failWith(QStringLiteral("%1 is %2").arg(step.name, visible ? "visible" : "not visible"));
        } else if (c == QLatin1String("expect-focus")) {
            QWidget* w = focused();
            const QString got = w ? w->objectName() : QString();
            if (got != step.rest) failWith(w ? QStringLiteral("the focus is on %1").arg(describe(w)) : QStringLiteral("no widget has the focus"));
        } else if (c == QLatin1String("hold-mode")) {
            const QString value = expand(step.rest);
            bookkeeping().mode = value;
            const bool open = bookkeeping().waitWhileMode(value);
            writeOut(QStringLiteral("the wait of line %1 ended%2\n").arg(step.line).arg(open ? "" : " (the window closes)"));
        } else if (c == QLatin1String("print")) {
            writeOut(QStringLiteral("%1: %2\n").arg(step.rest, quoted(textOf(find(step.rest)))));
        }
    }

    static void setText(QWidget* w, const QString& text) {
        requireUsable(w);
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
            const int i = c->findText(text, Qt::MatchExactly);
            if (i < 0) failWith(QStringLiteral("%1 has no item %2").arg(w->objectName(), quoted(text)));
            c->setCurrentIndex(i);
            emit c->activated(i);
            emit c->textActivated(c->itemText(i));
            return;
        }
        QLineEdit* edit = qobject_cast<QLineEdit*>(w);
        if (auto* c = qobject_cast<QComboBox*>(w)) edit = c->lineEdit();
        if (edit) {
            if (edit->isReadOnly()) failWith(QStringLiteral("%1 is read-only").arg(describe(w)));
            // What typing over a selection does: textEdited and textChanged fire.
            edit->selectAll();
            if (text.isEmpty()) edit->del();
            else edit->insert(text);
            if (edit->text() != text) failWith(QStringLiteral("%1 took %2").arg(describe(w), quoted(edit->text())));
            return;
        }
        // A text box of either kind: its whole text replaced.
        auto replaceText = [&](auto* m) {
            if (m->isReadOnly()) failWith(QStringLiteral("%1 is read-only").arg(describe(w)));
            QTextCursor cursor = m->textCursor();
            cursor.select(QTextCursor::Document);
            cursor.insertText(text);
            m->setTextCursor(cursor);
        };
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return replaceText(m);
        if (auto* m = qobject_cast<QTextEdit*>(w)) return replaceText(m);
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
            s->selectAll();
            QTest::keyClicks(s, text);
            return;
        }
        failWith(QStringLiteral("%1 takes no text").arg(describe(w)));
    }

    static void choose(QWidget* w, const QString& indexText) {
        requireUsable(w);
        bool ok = false;
        const int i = indexText.toInt(&ok);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (!ok || i < 0 || i >= c->count()) failWith(QStringLiteral("%1 has no item %2 (it has %3)").arg(w->objectName(), indexText).arg(c->count()));
            c->setCurrentIndex(i);
            emit c->activated(i);
            emit c->textActivated(c->itemText(i));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const QModelIndex index = rowIndex(view, indexText);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
            if (view->currentIndex().row() != index.row())
                failWith(QStringLiteral("a click on row %1 left row %2 current").arg(indexText).arg(view->currentIndex().row()));
        } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            if (!ok || i < 0 || i >= t->count()) failWith(QStringLiteral("%1 has no page %2").arg(w->objectName(), indexText));
            t->setCurrentIndex(i);
        } else {
            failWith(QStringLiteral("%1 has no items").arg(describe(w)));
        }
    }

    QString script_;
    QString folder_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::deque<QString> answers_;
    QWidget* form_ = nullptr;
    TForm2* bookkeeping_ = nullptr;
    std::vector<int> running_;  // lines of the steps under way, innermost last
    bool queued_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

bool parse(const QString& path, std::vector<Step>& steps) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("%1: cannot be read\n").arg(path));
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool ok = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        Step s;
        s.line = static_cast<int>(i + 1);
        s.text = line;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        s.command = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        const Command* c = commandOf(s.command);
        if (!c) {
            writeErr(QStringLiteral("%1:%2: %3\n    no such step: %4\n").arg(path).arg(s.line).arg(line, s.command));
            ok = false;
            continue;
        }
        if (c->arguments == Arguments::One) {
            s.rest = rest;
        } else {
            const qsizetype b = rest.indexOf(QLatin1Char(' '));
            s.name = b < 0 ? rest : rest.left(b);
            s.rest = b < 0 ? QString() : rest.mid(b + 1);
        }
        const bool named = c->arguments == Arguments::NameAndRest || s.command == QLatin1String("click") ||
                           s.command == QLatin1String("print") || s.command == QLatin1String("menu");
        if (named && (c->arguments == Arguments::NameAndRest ? s.name : s.rest).isEmpty()) {
            writeErr(QStringLiteral("%1:%2: %3\n    the step names nothing\n").arg(path).arg(s.line).arg(line));
            ok = false;
            continue;
        }
        steps.push_back(s);
    }
    return ok;
}

void startWatchdog(int seconds, const std::vector<Step>* steps) {
    std::thread([seconds, steps] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));  // the run's time limit: a hang ends it
        const int line = g_watchedLine;
        std::string text;
        for (const Step& s : *steps)
            if (s.line == line) text = s.text.toStdString();
        std::fprintf(stderr, "%s:%d: %s\n    the run took longer than %d s (the step of this line, or the program after it, hangs)\n",
                     g_scriptName.c_str(), line, text.c_str(), seconds);
        std::fflush(nullptr);
        _exit(1);
    }).detach();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString program = QStringLiteral("tavira");
    QString task;
    qsizetype at = 0;
    bool usage = false;
    while (!usage && at + 1 < args.size() && args[at].startsWith(QLatin1String("--"))) {
        if (args[at] == QLatin1String("--program")) program = args[at + 1];
        else if (args[at] == QLatin1String("--task")) task = args[at + 1];
        else usage = true;
        at += 2;
    }
    usage = usage || args.size() - at != 2 ||
            (program != QLatin1String("tavira") && program != QLatin1String("yearopen")) ||
            (!task.isEmpty() && program != QLatin1String("yearopen"));
    if (usage) {
        std::fprintf(stderr, "usage: %s [--program tavira|yearopen] [--task NAME] FOLDER SCRIPT\n", argv[0]);
        return 2;
    }
    QApplication::setApplicationName(program);
    // Qt's own texts in Hungarian, as both programs start.
    platform::installHungarianQtTexts();
    const QString folder = QDir::cleanPath(QDir(args[at]).absolutePath());
    const QString script = args[at + 1];
    g_scriptName = script.toStdString();

    // Names sort in Hungarian order in every name tag, as in the program.
    useHungarianNameOrder();

    static std::vector<Step> steps;
    if (!parse(script, steps)) return 1;
    int seconds = qEnvironmentVariableIntValue("SCENARIO_TIMEOUT");
    startWatchdog(seconds > 0 ? seconds : 60, &steps);

    Player player(script, folder, steps);
    player.queueLeadingAnswers();
    platform::dialogs::setAnswerer([&player](const platform::dialogs::Request& r) { return player.answerDialog(r); });

    std::unique_ptr<QWidget> window;
    TForm2* bookkeeping = nullptr;
    if (program == QLatin1String("yearopen")) {
        // As the bookkeeping program starts it: in the program folder.
        if (!QDir::setCurrent(folder)) {
            writeErr(QStringLiteral("%1: no such folder\n").arg(folder));
            return 1;
        }
        auto form = std::make_unique<yearopen::TForm2>(QDir::currentPath());
        form->taskName = task;
        window = std::move(form);
    } else {
        auto form = std::make_unique<TForm2>(folder);
        bookkeeping = form.get();
        window = std::move(form);
    }
    window->show();
    window->activateWindow();
    player.start(window.get(), bookkeeping);
    app.exec();
    return player.finish();
}
