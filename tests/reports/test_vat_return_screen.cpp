// The VAT-return screen of the main window, offscreen: the menu item, the
// period lists, the button's run, the file in the company folder and the
// launcher's start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "workspace/ini_file.h"
#include "company/startup_rules.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "reports/vat_return_file.h"
#include "reports/vat_return.h"
#include "tavira1.h"
#include "vat_fixture.h"

namespace fs = std::filesystem;
using platform::dialogs::Request;
using namespace vat_fixture;

namespace {

class VatReturnScreen : public ::testing::Test, public company_fixture::ScreenTest {
protected:
    void SetUp() override {
        // Turned off for the test's tables before any of them is created below.
        tables::setSyncWrites(false);
        company_ = std::make_unique<QTemporaryDir>();
        // config_ must be valid here, because the launcher script and its registry entry are
        // written into it further down.
        ASSERT_TRUE(useNewConfiguration());
        ASSERT_TRUE(config_->isValid() && company_->isValid());

        namespace layout = tables::layout;
        // Turns ScreenTest::file's QString path into the std::filesystem path that the table
        // functions take.
        auto file = [&](std::string_view name) { return fs::path(ScreenTest::file(name).toStdString()); };
        // Creates the settings, chart, jobs and report-line tables empty, each with its layout's
        // fields; only the journal and the partners get rows below.
        for (const auto& [name, fields] : std::initializer_list<std::pair<std::string_view, const std::vector<tables::FieldDef>*>>{
                 {layout::kSettings, &layout::settingsFields()}, {layout::kChart, &layout::chartFields()},
                 {layout::kJobs, &layout::jobFields()}, {layout::kReportLines, &layout::reportLineFields()}})
            tables::Table::create(file(name), *fields);
        // The payable and reclaimable VAT accounts 467 and 466 are the values the first test
        // expects in Edit79 and Edit80.
        addSettings({{"26", std::string(layout::settings::kCurrentYear)},
                     {std::string(layout::settings::kPayableVat), "467"},
                     {std::string(layout::settings::kReclaimableVat), "466"}});
        // Three postings: a sale with output VAT on 467 and two purchases from partner 3 with
        // input VAT on 466, the last one in April.
        std::vector<Line> journal;
        add(journal, {.no = 1, .headAccount = "311", .headDebit = true, .doc = "V-1",
                      .items = {{.account = "911", .net = 100000, .vat = 27000, .rate = "27", .vatAccount = "467"}}});
        // In March (the default month), so it feeds the return; the test expects 50 for the net 50
        // 000 and 14 for the VAT 13 500.
        add(journal, {.no = 2, .headAccount = "454", .doc = "SZ-3-1",
                      .items = {{.account = "512", .net = 50000, .vat = 13500, .rate = "27", .partner = 3,
                                 .vatAccount = "466", .perf = tables::Date{2026, 3, 5}}}});
        // Month 4 keeps this posting out of a March return, as the button test checks for SZ-3-2.
        add(journal, {.no = 3, .headAccount = "454", .doc = "SZ-3-2",
                      .items = {{.account = "512", .net = 2500, .vat = 675, .rate = "27", .partner = 3,
                                 .vatAccount = "466"}},
                      .month = 4});
        write(file(layout::kJournal), journal);
        // Partner 3 is the partner of postings 2 and 3; the "&" in its name tests the XML escaping
        // to &#38;.
        writePartners(file(layout::kPartners), {{3, "Alfa & Omega Kft", "11111111-2-03"}});
        // The given name is left empty, so the return's contact field holds the family name, a
        // space and nothing: "Kovács ".
        ini::save(company_->filePath("tavira.ini"),
                  {";", "[ADATOK]", "név1=Minta & Társa Kft", "város=Győr", "adószám=12345678142", "",
                   "[KAPCSOLATTARTO]", "Családnév=Kovács", "Keresztnév=", "Telefonszám=", "", "[EGYENI VALL]",
                   "ev_adójel="});

        // A script that only exits 0, made owner-executable and registered as the launcher; with a
        // path to no file (the last test) the starter is not called.
        launcher = config_->filePath("abevjava_start_import");
        QFile script(launcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(platform::registry::write(vat_return::kLauncherKey, vat_return::kLauncherValue, launcher));

        window = std::make_unique<TForm2>(company_->path());
        // Replaces the real start: each call is recorded in started instead of running a process,
        // and true reports the start as done.
        window->vatReturnPanel().vat_import_starter = [this](const QString& program, const QStringList& args) {
            started.emplace_back(program, args);
            return true;
        };
        window->show();
        ASSERT_TRUE(queued_calls::runQueuedCalls());  // the activation opens the company
        // Dialogs raised while the company opened are dropped, so each test's checks on asked_ see
        // only its own dialogs.
        asked_.clear();
    }
    void TearDown() override {
        // The window is destroyed before the dialog answerer is cleared.
        window.reset();
        platform::dialogs::setAnswerer({});
    }

    // Looks a child up by object name; when none exists it records a non-fatal failure and returns
    // nullptr, so the test goes on marked as failed.
    template <typename T>
    T* widget(const char* name) {
        T* w = window->findChild<T*>(QString::fromUtf8(name));
        if (!w) ADD_FAILURE() << "no widget " << name;
        return w;
    }
    // Triggers the menu action named FAbevalls1 as a menu choice would; a failed ASSERT here
    // returns only from this helper, not from the calling test.
    void openScreen() {
        auto* item = window->findChild<QAction*>("FAbevalls1");
        ASSERT_TRUE(item);
        item->trigger();
    }
    // An empty array when afa.xml cannot be opened, which is how the tests see that no file was
    // written.
    QByteArray afaXml() const {
        QFile f(company_->filePath("afa.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString launcher;
    // Each program and argument list handed to the starter, in call order.
    std::vector<std::pair<QString, QStringList>> started;
    std::unique_ptr<TForm2> window;
};

TEST_F(VatReturnScreen, MenuItemShowsThePanelWithJanuaryMonthlyAndTheAccounts) {
    openScreen();
    ASSERT_TRUE(window->vatReturnPanel().isVisible());
    // The month box starts on the first of its 12 items.
    EXPECT_EQ(widget<QComboBox>("ComboBox11")->currentText(), "Január");
    EXPECT_EQ(widget<QComboBox>("ComboBox11")->count(), 12);
    EXPECT_EQ(widget<QComboBox>("ComboBox12")->currentText(), "H - Havi");
    EXPECT_EQ(widget<QLineEdit>("Edit79")->text(), "467");
    EXPECT_EQ(widget<QLineEdit>("Edit80")->text(), "466");
    EXPECT_TRUE(asked_.empty());
}

TEST_F(VatReturnScreen, ButtonWritesAfaXmlAndStartsTheLauncherOnIt) {
    openScreen();
    // Index 2 counts from January at index 0.
    widget<QComboBox>("ComboBox11")->setCurrentIndex(2);  // Március
    // The account edits only show the accounts: a change there has no effect.
    widget<QLineEdit>("Edit80")->setText("999");
    // Puts the journal in another order before the run; the last check expects the run to leave
    // the tag empty again.
    window->Table1.setTag("partnerkod");
    widget<QPushButton>("Button39")->click();

    // The streamed message is built only when the check fails, that is when asked_ has an entry,
    // so front() is never called on an empty list.
    EXPECT_TRUE(asked_.empty()) << asked_.front().text.toStdString();
    const std::string xml = afaXml().toStdString();
    // Lines in the file end in "\r\n".
    EXPECT_NE(xml.find("<nev>Minta &#38; Társa Kft</nev>\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<adoszam>12345678142</adoszam>"), std::string::npos);
    EXPECT_NE(xml.find("\"0A0001E008A\">Kovács </mezo>"), std::string::npos);
    // The net 100 000 of the sale shows as 100.
    EXPECT_NE(xml.find("\"0B0001C0007BA\">100</mezo>"), std::string::npos);
    EXPECT_NE(xml.find("\"0C0001C0066BA\">50</mezo>"), std::string::npos);
    EXPECT_NE(xml.find("\"0C0001C0066CA\">14</mezo>"), std::string::npos);  // 13 500: half to the even 14
    EXPECT_NE(xml.find("<megnevezes>Alfa &#38; Omega Kft</megnevezes>"), std::string::npos);
    EXPECT_NE(xml.find("\"0B0001C0001AA\">SZ-3-1</mezo>"), std::string::npos);
    EXPECT_EQ(xml.find("SZ-3-2"), std::string::npos) << "April is not in the return";
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, launcher);
    // The written file's full path is the launcher's only argument.
    EXPECT_EQ(started[0].second, QStringList{company_->filePath("afa.xml")});
    EXPECT_EQ(window->Table1.tag(), "") << "the journal is back in posting order";
}

TEST_F(VatReturnScreen, ATypedMonthThatIsNoItemWritesNothing) {
    openScreen();
    // Text typed into the box that matches none of its items.
    widget<QComboBox>("ComboBox11")->setEditText("Márc");
    widget<QPushButton>("Button39")->click();
    // Exactly one dialog, and it names what was typed.
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(asked_[0].text.contains("Márc")) << asked_[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(company_->filePath("afa.xml")));
    EXPECT_TRUE(started.empty());
}

TEST_F(VatReturnScreen, AMissingOrShortCompanyTaxNumberIsRefusedBeforeAnythingIsWritten) {
    // An empty number and numbers with a short first or last part or an extra character; each must
    // be refused the same way.
    for (const char* stored : {"", "1234567-1-42", "12345678-1-4", "12345678-1-42X"}) {
        SCOPED_TRACE(stored);
        // Cleared in each round so the size check counts only this round's dialog.
        asked_.clear();
        // As the company's opening keeps the INI's adószám.
        window->company_data[7] = startup::formatTaxNumber(QString::fromUtf8(stored));
        openScreen();
        widget<QPushButton>("Button39")->click();
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0].text, vat_return::kTaxNumberMissing);
        // Nothing was written in an earlier round either, so the check holds for every round.
        EXPECT_FALSE(QFile::exists(company_->filePath("afa.xml")));
        EXPECT_TRUE(started.empty());
    }
}

TEST_F(VatReturnScreen, WithoutALauncherTheUserLearnsWhereTheFileIs) {
    // The launcher entry points into a folder that does not exist.
    ASSERT_TRUE(platform::registry::write(vat_return::kLauncherKey, vat_return::kLauncherValue,
                                          config_->filePath("nincs/abevjava_start_import")));
    openScreen();
    widget<QPushButton>("Button39")->click();
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(asked_.size(), 1u);
    // The file is still written, and the one dialog tells its path.
    EXPECT_TRUE(asked_[0].text.contains(company_->filePath("afa.xml"))) << asked_[0].text.toStdString();
    EXPECT_FALSE(afaXml().isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    // A value already set in the environment is kept; otherwise the window runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application is made before gtest reads the arguments, so the widgets have their
    // application and Qt takes its own options from argc and argv first.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
