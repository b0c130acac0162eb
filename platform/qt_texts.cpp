#include "platform/qt_texts.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The texts of ownQtTexts(), asked after Qt's own translation (a translator
// installed later is asked first, and an empty answer passes the question on).
class OwnTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override {
        if (!context || !source) return {};
        const char* wanted = disambiguation ? disambiguation : "";
        for (const OwnQtText& t : ownQtTexts())
            if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0 &&
                std::strcmp(t.disambiguation, wanted) == 0)
                return QString::fromUtf8(t.hungarian);
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

QString qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

const std::vector<OwnQtText>& ownQtTexts() {
    // What qtbase_hu of Debian 12's Qt 6.4 leaves English.
    static const std::vector<OwnQtText> texts = {
        {"QPrintSettingsOutput", "Double Sided Printing", "", "Kétoldalas nyomtatás"},
        {"QPrintSettingsOutput", "Off", "", "Ki"},
        {"QPrintSettingsOutput", "Long side binding", "", "Kötés a hosszú oldalon"},
        {"QPrintSettingsOutput", "Short side binding", "", "Kötés a rövid oldalon"},
        {"QPrintSettingsOutput", "Pages", "", "Oldalak"},
        {"QPrintSettingsOutput",
         "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
         "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         "",
         "Oldalak vagy tartományok vesszővel elválasztva; a tartomány két szám kötőjellel. "
         "Például a 3,5-7,9 a 3., 5., 6., 7. és 9. oldalt nyomtatja."},
        {"QPrintPropertiesWidget", "Advanced", "", "Speciális"},
        {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.", "",
         "Néhány beállítás ellentmond egymásnak. Javítsa ki őket."},
        {"QAbstractFileIconProvider", "Folder", "All other platforms", "Könyvtár"},
        {"QAbstractFileIconProvider", "Drive", "", "Meghajtó"},
    };
    return texts;
}

bool installHungarianQtTexts(const QString& folder) {
    // Owned by the application, so they live as long as the texts are asked for.
    auto* translator = new QTranslator(QCoreApplication::instance());
    bool installed = true;
    if (!translator->load(QStringLiteral("qtbase_hu"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        std::fprintf(stderr, "Qt's Hungarian translation (qtbase_hu.qm) is not installed in %s "
                             "(Debian package qt6-translations-l10n); Qt's own texts stay English.\n",
                     qPrintable(folder));
        installed = false;
    }
    QCoreApplication::installTranslator(new OwnTranslator(QCoreApplication::instance()));
    return installed;
}

namespace {

void makeCalendarHungarian(QDateTimeEdit* edit) {
    if (QCalendarWidget* calendar = edit->calendarWidget()) {
        calendar->setLocale(QLocale(QLocale::Hungarian, QLocale::Hungary));
        calendar->setFirstDayOfWeek(Qt::Monday);
    }
}

// The calendar of a date edit is a window of its own, made when it is first
// asked for, and it loads its icons when it is made: made at once for every
// date field of every panel, the calendars cost a fifth of the program's
// start.  So each one is made when its field first comes on the screen (or
// is first pressed or typed into), which is before anybody can open it.
class CalendarOnFirstUse : public QObject {
public:
    explicit CalendarOnFirstUse(QDateTimeEdit* edit) : QObject(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::Show || t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::FocusIn) {
            auto* edit = static_cast<QDateTimeEdit*>(watched);
            edit->removeEventFilter(this);
            makeCalendarHungarian(edit);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void useHungarianCalendar(QDateTimeEdit* edit) {
    edit->setLocale(QLocale(QLocale::Hungarian, QLocale::Hungary));
    if (edit->isVisible()) makeCalendarHungarian(edit);
    else new CalendarOnFirstUse(edit);
}

}  // namespace platform
