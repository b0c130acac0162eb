// The company of the screen tests: a folder with the tables of
// tables::layout and the rows that a case needs, a configuration folder of
// its own whose registry.ini holds the short date format, and a dialog
// answerer that records what the program asked.  A screen test's class
// derives from ScreenTest.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/ini_file.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "queued_calls.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace company_fixture {

namespace fs = std::filesystem;
namespace layout = tables::layout;
using platform::dialogs::Request;

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A row of the settings table (m1adatok.dbf): a general account is
// {key, account}; the year and the month rows are named by megnevezes.
struct SettingsRow {
    std::string szoveg;
    std::string megnevezes;
    std::optional<int64_t> ertek1 = std::nullopt;
};

// An account of the chart (sz_nev.dbf).  A blank long name is the name once
// the company is opened.
struct Account {
    std::string number;
    std::string name;
    bool postable = true;
    std::string longName = {};
};

// A partner (partner.dbf).
struct Partner {
    int64_t code;
    std::string name;
    std::string taxNumber = {};  // adoszam; blank when empty
};

// What a company holds besides empty tables.
struct Contents {
    std::vector<SettingsRow> settings = {};
    std::vector<Account> chart = {};
    std::vector<Partner> partners = {};
    QStringList ini = {};  // the lines of tavira.ini; no file when empty
};

inline void append(tables::Table& settings, const SettingsRow& row) {
    tables::Record r = settings.blankRecord();
    r.set("szoveg", row.szoveg);
    r.set("megnevezes", row.megnevezes);
    if (row.ertek1) r.set("ertek1", static_cast<long long>(*row.ertek1));
    settings.append(r);
}

inline void append(tables::Table& chart, const Account& a) {
    tables::Record r = chart.blankRecord();
    r.set("szamlaszam", a.number);
    r.set("szamlanev", a.name);
    r.set("hosszunev", a.longName);
    r.set("konyvelhet", a.postable);
    chart.append(r);
}

inline void append(tables::Table& partners, const Partner& p) {
    tables::Record r = partners.blankRecord();
    r.set("partnerkod", static_cast<long long>(p.code));
    r.set("nev", p.name);
    if (!p.taxNumber.empty()) r.set("adoszam", p.taxNumber);
    partners.append(r);
}

// Opens a table alone while write writes to it.
inline void fill(const fs::path& table, const std::function<void(tables::Table&)>& write) {
    auto t = tables::Table::open(table, tables::OpenMode::Exclusive);
    write(*t);
}

template <typename Row>
void appendAll(const fs::path& table, const std::vector<Row>& rows) {
    if (rows.empty()) return;
    fill(table, [&](tables::Table& t) {
        for (const Row& row : rows) append(t, row);
    });
}

inline void addSettings(const fs::path& settings, const std::vector<SettingsRow>& rows) { appendAll(settings, rows); }

// A company in folder (made when missing): the tables of the layouts, then
// the contents.
inline void makeCompany(const fs::path& folder, const Contents& contents = {}) {
    fs::create_directories(folder);
    const std::pair<std::string_view, const std::vector<tables::FieldDef>&> files[] = {
        {layout::kSettings, layout::settingsFields()}, {layout::kJournal, layout::journalFields()},
        {layout::kChart, layout::chartFields()},       {layout::kPartners, layout::partnerFields()},
        {layout::kJobs, layout::jobFields()},          {layout::kReportLines, layout::reportLineFields()},
    };
    for (const auto& [file, fields] : files) tables::Table::create(folder / file, fields);
    appendAll(folder / layout::kSettings, contents.settings);
    appendAll(folder / layout::kChart, contents.chart);
    appendAll(folder / layout::kPartners, contents.partners);
    if (!contents.ini.isEmpty()) ini::save(qs((folder / "tavira.ini").string()), contents.ini);
}

class ScreenTest : public QObject {
protected:
    // A configuration folder of its own (XDG_CONFIG_HOME) whose registry.ini
    // holds the short date format "yyyy.MM.dd."; from then on every dialog
    // is answered and recorded in asked_.  False when the registry could not
    // be written.
    bool useNewConfiguration() {
        config_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        const bool written =
            platform::registry::write(platform::registry::kInternational, platform::registry::kShortDate, "yyyy.MM.dd.");
        platform::dialogs::setAnswerer([this](const Request& r) {
            asked_ << r;
            if (r.kind == Request::Kind::Confirm && confirmAnswer_) return *confirmAnswer_;
            return r.buttons.isEmpty() ? QString() : r.buttons.first();
        });
        return written;
    }

    // The texts of the dialogs asked, in order.
    QStringList texts() const {
        QStringList out;
        for (const Request& r : asked_) out << r.text;
        return out;
    }

    // A fresh company folder.
    void newCompanyFolder(const Contents& contents = {}) {
        company_ = std::make_unique<QTemporaryDir>();
        makeCompany(company_->path().toStdString(), contents);
    }
    QString file(std::string_view name) const { return company_->filePath(qs(name)); }
    // Rows added to the company's settings table.
    void addSettings(const std::vector<SettingsRow>& rows) {
        company_fixture::addSettings(file(layout::kSettings).toStdString(), rows);
    }

    // A window on folder (the company's when empty), shown, its activation
    // run; beforeShow gets it first.
    std::unique_ptr<TForm2> showWindow(const QString& folder = {}, const std::function<void(TForm2&)>& beforeShow = {}) {
        auto w = std::make_unique<TForm2>(folder.isEmpty() ? company_->path() : folder);
        if (beforeShow) beforeShow(*w);
        w->show();
        // The activation, queued at the first show, has run (a log-in it waits for included).
        if (!queued_calls::runQueuedCalls()) qFatal("the activation did not end");
        return w;
    }

    // The window's widget of this name; a missing one ends the test program.
    template <typename T>
    static T* widget(TForm2& w, const char* name) {
        auto* x = w.findChild<T*>(name);
        if (!x) qFatal("no widget %s", name);
        return x;
    }
    static QLineEdit* edit(TForm2& w, const char* name) { return widget<QLineEdit>(w, name); }
    static QPushButton* button(TForm2& w, const char* name) { return widget<QPushButton>(w, name); }
    static QComboBox* combo(TForm2& w, const char* name) { return widget<QComboBox>(w, name); }
    static void click(TForm2& w, const char* name) { button(w, name)->click(); }
    // Chooses the menu item of this component name.
    static void trigger(TForm2& w, const char* item) {
        auto* a = w.findChild<QAction*>(item);
        if (!a) qFatal("no menu item %s", item);
        a->trigger();
    }

    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> company_;
    QList<Request> asked_;
    std::optional<QString> confirmAnswer_;  // a confirmation's answer; its first button when none
};

}  // namespace company_fixture
