// Company folders, the journal's unfinished tail and the small conversions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "company/company_list.h"
#include "workspace/ini_file.h"
#include "books/repairs.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

// Makes the folder, including any missing parents, and creates an empty journal table with the
// journal layout inside it.
void makeJournal(const QString& folder) {
    QDir().mkpath(folder);
    tables::Table::create(std::filesystem::path(folder.toStdString()) / "sz_tavir.dbf", tables::layout::journalFields());
}

// The root folder has a journal too, so it is expected first, under its own folder name. The rest
// follow in folder-name order: upper-case NAGY sorts before alfa, so the company name read from
// tavira.ini does not decide the order.
TEST(CompanyList, FoldersWithAJournalInNameOrder) {
    QTemporaryDir root;
    makeJournal(root.path());
    makeJournal(root.filePath("zeta"));
    makeJournal(root.filePath("alfa"));
    QDir().mkpath(root.filePath("nav"));  // no journal: no company
    makeJournal(root.filePath("regi.bak"));  // a folder name with an extension is passed over
    QDir().mkpath(root.filePath("NAGY"));
    // An upper-case journal file name still makes NAGY a company.
    tables::Table::create(root.filePath("NAGY/SZ_TAVIR.DBF").toStdString(), tables::layout::journalFields());
    // The name given in the ini file replaces the folder name as the company's name.
    ini::insert(root.filePath("alfa/tavira.ini"), "[ADATOK]", "név1=", "Alfa Kft.");

    auto list = companies::list(root.path() + "/");
    std::vector<std::pair<QString, QString>> got;
    for (auto& e : list) got.emplace_back(e.name, e.folder);
    // The list is read with a trailing slash, but the folders expected back are cleaned paths
    // without one.
    const QString r = QDir::cleanPath(root.path());
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{{QDir(r).dirName(), r},
                                                            {"NAGY", r + "/NAGY"},
                                                            {"Alfa Kft.", r + "/alfa"},
                                                            {"zeta", r + "/zeta"}}));
}

// In the first case, posting 2's head (empty contra account) and both numberless lines are
// expected to go. In the third case keepHead is true, so the last head survives.
TEST(JournalTail, UnfinishedLinesAreDeleted) {
    QTemporaryDir dir;
    auto path = std::filesystem::path(dir.path().toStdString()) / "sz_tavir.dbf";
    struct Case {
        const char* name;
        std::vector<std::pair<std::optional<int>, const char*>> lines;  // posting number, contra account
        bool keepHead;
        std::vector<int> remaining;  // posting numbers left, in order
    } cases[] = {
        {"two numberless lines and a bare head", {{1, ""}, {1, "384"}, {2, ""}, {std::nullopt, "384"}, {std::nullopt, "384"}},
         false, {1, 1}},
        {"a finished posting stays", {{1, ""}, {1, "384"}}, false, {1, 1}},
        {"the head stays while a new partner is entered", {{1, ""}, {1, "384"}, {2, " "}}, true, {1, 1, 2}},
        {"an empty journal", {}, false, {}},
        {"only junk", {{std::nullopt, ""}, {std::nullopt, "1"}}, false, {}},
    };
    for (auto& c : cases) {
        // Each case starts from a freshly created, empty journal.
        std::filesystem::remove(path);
        tables::Table::create(path, tables::layout::journalFields());
        auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
        for (auto& [number, contra] : c.lines) {
            tables::Record r = t->blankRecord();
            if (number) r.set("iktatoszam", *number);
            r.set("ellszamla", contra);
            t->append(r);
        }
        books::removeUnfinishedTail(*t, c.keepHead);
        std::vector<int> left;
        // recordCount also counts lines marked deleted, so each row is checked with isDeleted and
        // only live lines are collected.
        for (uint32_t i = 0; i < t->recordCount(); ++i)
            if (!t->isDeleted(i)) left.push_back(static_cast<int>(t->get(i, "iktatoszam").asInt()));
        EXPECT_EQ(left, c.remaining) << c.name;
    }
}

// Text is split on CRLF pairs only. A trailing CRLF adds no empty last line, so "\r\n" gives one
// empty line and "" gives none.
TEST(Conversions, MemoToLines) {
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"17;3;100;\r\n18;1;50;", {"17;3;100;", "18;1;50;"}},
        {"\r\n", {""}},
        {"", {}},
        {"a\rb\nc\r\n", {"abc"}},  // a lone CR or LF is dropped
    };
    for (auto& c : cases) EXPECT_EQ(TForm2::memotoarray(c.text), c.lines) << c.text.toStdString();
}

TEST(Conversions, NumbersAreReadWithAPointWhateverTheLocale) {
    // The Hungarian locale writes decimals with a comma, so reading "1234.5" as 1234.5 shows the
    // parse ignores the default locale.
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    EXPECT_DOUBLE_EQ(TForm2::sstrtofloat("1234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(TForm2::sstrtofloat(" -27 "), -27);
    // A comma decimal is rejected with invalid_argument rather than read under the locale.
    EXPECT_THROW(TForm2::sstrtofloat("12,5"), std::invalid_argument);
    EXPECT_THROW(TForm2::sstrtofloat("abc"), std::invalid_argument);
    // Restores the C locale so later tests do not parse under the Hungarian one.
    QLocale::setDefault(QLocale::c());
}

}  // namespace

#include "company/startup_rules.h"

namespace {

// A missing value, or one ending in a backslash, falls back to acrobat.exe. A quoted path gives
// the file name after its last backslash, without the quotes.
TEST(StartUp, PdfViewerNameFromTheRegistry) {
    struct Case {
        std::optional<QString> value;
        QString viewer;
    } cases[] = {
        {QString("\"C:\\Program Files\\Adobe\\Acrobat\\Acrobat.exe\""), "Acrobat.exe"},
        {QString("C:\\Adobe\\AcroRd32.exe"), "AcroRd32.ex"},  // an unquoted path loses its last character
        {std::nullopt, "acrobat.exe"},
        {QString("C:\\Adobe\\"), "acrobat.exe"},
        {QString("\"evince\""), "\"evince"},
    };
    for (auto& c : cases) EXPECT_EQ(startup::pdfViewerName(c.value), c.viewer) << c.value.value_or("-").toStdString();
}

TEST(StartUp, ShortDateFormatTest) {
    const QDate day(2026, 12, 14);
    struct Case {
        const char* format;
        bool fits;
    } cases[] = {{"yyyy.MM.dd.", true}, {"yyyy. MM. dd.", false}, {"M/d/yy", false}, {"yyyy.MM.dd", true}, {"dd.MM.yyyy", false}};
    // Only the two year-first dotted formats without spaces are expected to fit. The spaced
    // variant, M/d/yy and the day-first format do not.
    for (auto& c : cases) EXPECT_EQ(startup::shortDateFormatFits(c.format, day), c.fits) << c.format;
}

}  // namespace
