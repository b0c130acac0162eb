// A table component closed and opened again keeps its tags: an unchanged
// journal builds nothing, and lines another program appended are in every tag.
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QTemporaryDir>

#include "file_clock.h"
#include "workspace/table_component.h"
#include "tables/layouts.h"

namespace {

namespace layout = tables::layout;

void appendLine(tables::Table& t, const char* account, int64_t partner) {
    tables::Record r = t.blankRecord();
    r.set("szamlaszam", account);
    r.set("partnerkod", partner);
    t.append(r);
}

std::vector<uint32_t> walk(TableComponent& c) {
    std::vector<uint32_t> out;
    for (bool ok = c.first(); ok; ok = c.next()) out.push_back(c.recno());
    return out;
}

TEST(TableComponentReopen, KeepsTheTagsOfAnUnchangedJournalAndTakesInWhatOthersAppended) {
    tables::setSyncWrites(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path journal = std::filesystem::path(dir.path().toStdString()) / "sz_tavir.dbf";
    tables::Table::create(journal, layout::journalFields());
    {
        auto t = tables::Table::open(journal, tables::OpenMode::Shared);
        appendLine(*t, "5211", 7);
        appendLine(*t, "384", 3);
    }
    // Written by another program a moment ago: the file system's clock moves on.
    ASSERT_TRUE(file_clock::waitUntilBehind(journal));
    TableComponent c;
    c.openFile(journal, tables::OpenMode::Shared, "szamlaszam", layout::journalTags());
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 0}));
    c.setTag("partnerkod");
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 0}));
    c.setTag("szamlaszam");

    const tables::TagWork before = tables::tagWork();
    for (int i = 0; i < 3; ++i) c.reopen();  // the menus' panel switch, the reports, the end of a posting
    c.close();
    c.openFile(journal, tables::OpenMode::Shared, "szamlaszam", layout::journalTags());
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(tables::tagWork().builds, before.builds);
    EXPECT_EQ(tables::tagWork().checks, before.checks);

    {
        auto other = tables::Table::open(journal, tables::OpenMode::Shared);  // another program
        appendLine(*other, "1", 9);
    }
    c.reopen();
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{2, 1, 0}));
    c.setTag("partnerkod");
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_EQ(tables::tagWork().builds, before.builds);
}

}  // namespace

// The partners' name tag sorts as the desktop's Hungarian collation does
// (QCollator for Hungarian), though it compares the tables' UTF-8 texts
// without making Qt texts of them: the digraphs, the long vowels, ö and ü,
// case, digits, punctuation and an empty name.
TEST(HungarianNameOrder, IsTheDesktopCollatorsOrder) {
    tables::setSyncWrites(false);
    useHungarianNameOrder();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "partner.dbf";
    tables::Table::create(file, layout::partnerFields());
    const std::vector<std::string> names = {
        "Zsolt Kft.", "Csaba Bt.", "Cukor Zrt.", "dzsungel", "Dzsida", "Dobos", "Szabó", "Sütő", "Őz", "Öböl",
        "Ózd", "Olló", "Ügyes", "Újpest", "Uborka", "Nyúl", "Nagy", "Lyuk", "Lukács", "Tyúk", "Tóth", "Gyula",
        "Gábor", "éva", "Éva", "Eva", "Ábel", "abc", "ABC", "12 Kft.", "2 Bt.", "\"Ideál\" Kft.", "-Mínusz", "",
        "Kossuth", "Kossuth Lajos", "Kásás", "kasza", "Össz", "Ossz", "ősz", "Ötös", "Útfél"};
    {
        auto t = tables::Table::open(file, tables::OpenMode::Shared);
        for (const std::string& n : names) {
            tables::Record r = t->blankRecord();
            r.set("nev", n);
            t->append(r);
        }
    }
    TableComponent c;
    c.openFile(file, tables::OpenMode::Shared, "nev", layout::partnerTags());
    std::vector<QString> walked;
    for (bool ok = c.first(); ok; ok = c.next()) walked.push_back(c.text("nev"));
    ASSERT_EQ(walked.size(), names.size());

    QCollator collator{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_LE(collator.compare(walked[i - 1], walked[i]), 0)
            << walked[i - 1].toStdString() << " before " << walked[i].toStdString();
}
