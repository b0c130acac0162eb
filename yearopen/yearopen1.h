// The year-change program's window: copies the program folder into the new
// year's folder, closes the old year and opens the new one in every company
// folder of the two trees, writes the new year's settings, cleans up, fetches
// the new programs and places a desktop shortcut.
#pragma once

#include "books/unfinished_year.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace yearopen {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // folder: the folder the program works in (its current folder).
    explicit TForm2(const QString& folder, QWidget* parent = nullptr);

    void FormCreate();
    void Edit5Change();
    void Button1Click();
    void Button2Click();

    // Ends the running programs of this user named name and waits for them;
    // false, after telling the user, when one of them is left running.
    bool KillTask(const QString& name);
    // Copies source with everything below it into a new folder beside
    // target (.NAME.evnyitas-XXXXXX, held by this run, leftovers.h), which
    // it creates with the note of an unfinished run in it and the modes of
    // source, and makes the copy durable; the folder is work_ then.  False,
    // after removing what it made and telling the user, on failure.  What
    // leftOutOfNewYear names is not copied.  The run renames work_ to target
    // when the new year is whole.
    bool CopyDir(const QString& source, const QString& target);
    void zarofilekereses(const QString& path);
    void nyitofilekereses(const QString& path);
    void evzaras(const QString& folder);
    void yearopen(const QString& folder);
    void adatok(const QString& settingsFile);
    void file_karbantartas(const QString& folder);
    void Deletefiles(const QString& folder, const QString& pattern);
    void desktopIcon(const QString& target, const QString& arguments, const QString& name);

    // The programs that the run stops before the copy; tests name their own.
    QString taskName = QStringLiteral("tavira");

    QString current_folder;
    QString old_year;
    QString new_year;

    QLineEdit* Edit5;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QDateEdit* DateTimePicker1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QLabel* Label1;  // the new folder's label
    QLabel* Label2;  // the status line
    QPushButton* Button1;
    QPushButton* Button2;

    // The note that a new year's folder holds until its run has ended: a
    // folder with it is unfinished and must be deleted before another run.
    static constexpr const char* kUnfinishedNote = books::kUnfinishedYearChange;

private:
    // The notes of unfinished operations in the tree below folder.
    QStringList pendingNotes(const QString& folder) const;
    // Removes the new year's folder that this run made (its note holds this
    // run's mark); the reason why not, empty when done.
    QString removeNewTree(const QString& target);
    QString unfinishedText(const QString& target) const;
    void downloads();
    void status(const QString& text);
    // A walk of the tree below path's folder, to any depth.
    template <typename Visit>
    void walk(const QString& path, Visit&& visit);

    // Puts the whole new year in place: work_ renamed to target (never over a
    // folder that appeared meanwhile), then its note removed; TableError.
    void finishNewYear(const QString& target);

    QString runMark_;  // this run's mark in the note of the new year's folder
    QString work_;     // the new year's folder while it is made
    QString target_;   // the name it takes when whole
    // A text naming files of the new year by the name they will have.
    QString shown(QString text) const;
    int workHold_ = -1;  // the flock on work_ that keeps the clean-up away from it
    QString oldTree_;  // the old year's program folder, while the new year is opened
};

}  // namespace yearopen
