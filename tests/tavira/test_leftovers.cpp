// The clean-up of what a crash of the program leaves: every temporary file
// and folder that the program makes goes, by its exact form of name and in its
// own folder; look-alikes, files below, links, and temporaries that a running
// program still writes stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "books/leftovers.h"
#include "platform/file_writer.h"
#include "platform/zip_archive.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders as needed and writes one byte. The stream is a temporary, so the file
// is closed at the end of the statement.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

struct Case {
    const char* name;  // relative to the folder
    // true when the clean-up must remove the entry, false when it must keep it.
    bool goes;
};

void expectCleaned(const fs::path& folder, const std::vector<Case>& cases) {
    // symlink_status looks at the entry itself, so a link counts as present whatever its target
    // is.
    for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.goes) << c.name;
}

// The cases show the rule by near misses. A six-character suffix goes, but a five-character one
// stays: "pelmator.exe.sig.q1W2e". A name of a temporary's form stays when it lies in a subfolder.
TEST(Leftovers, TheProgramFolderLosesTheProgramsTemporariesOnly) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const std::vector<Case> cases = {
        {"a.tmp", true},
        {"B.TMP", true},
        {"_lista.pdf", true},
        {"_3.pdf.aB3xY9", true},
        {"_beszamolo.obr.Ab12Cd.tmp", true},
        {"_beszamolo.obr.Ab12Cd.tmp.Xy98Zw", true},
        {"pelmator.exe.sig.q1W2e3", true},
        {".beszamolo.dbf.new", true},
        {"tavira.Ab12Cd", true},  // the first start's copies of the programs and tables
        {"yearopen.x1Y2z3", true},
        {"tavira.ver.abcdef", true},
        {"sz_tavir.dbf.H4T0A9", true},
        {"SZ_TAVIR.DBT.h4t0a9", true},
        {"tavira.ini.Q1w2E3", true},
        {".make_tables.tmp/sz_nev.dbf", true},
        {"tavira", false},
        {"tavira.ver", false},
        {"sz_tavir.dbf.mentes1", false},
        {"sajat.dbf.Ab12Cd", false},
        {"BER.TMP", false},
        {"_beszamolo.obr", false},
        {"beszamolo.obr", false},
        {"pelmator.exe.sig", false},
        {"pelmator.exe.sig.q1W2e", false},
        {"beszamolo.dbf.new", false},
        {"_3.pdf.old", false},
        {"settlement.pending.Ab3dE9", false},  // a company's, not the program folder's
        {"sub/a.tmp", false},
        {"sub/_beszamolo.obr.Ab12Cd.tmp.Xy98Zw", false},
    };
    // Touching "sub/a.tmp" and ".make_tables.tmp/sz_nev.dbf" also creates their folders.
    for (const Case& c : cases) touch(folder / c.name);
    leftovers::removeFromProgramFolder(folder);
    expectCleaned(folder, cases);
}

// The company folder, plus a second folder holding backup temporaries that the same call cleans.
TEST(Leftovers, TheCompanyAndItsBackupFoldersLoseTheProgramsTemporariesOnly) {
    QTemporaryDir dir, elsewhere;
    const fs::path folder = fs::path(dir.path().toStdString()) / "ceg";
    const fs::path second = fs::path(dir.path().toStdString()) / "pendrive";
    const std::vector<Case> cases = {
        {"settlement.pending.Ab3dE9", true},
        {"links.pending.000000", true},
        {"deletion.pending.zzzzzz", true},
        {"conversion.pending.aaaaaa", true},
        {"tavira.ini.Q1w2E3", true},
        {"TAVIRA.INI.Q1w2E3", true},
        {"afa.xml.abcdef", true},
        {".sz_tavir.dbf.new", true},
        {".SZ_TAVIR.DBT.NEW", true},
        {"temp_new.dbf", true},
        {"temp_new.dbt", true},
        {"temp_old.dbf", true},
        {"temp_old.dbt", true},
        {".adatatvetel-Ab12Cd/sz_tavir.dbf", true},
        {".adatatvetel-Ab12Cd/old/sz_tavir.dbf", true},
        {".adatatvetel-Ab12Cd", true},
        {"mentes/ment251213.zip.Ab12Cd.tmp", true},
        {"mentes/ment251213.zip.Ab12Cd.tmp.Zz99Yy", true},
        {"sz_tavir.dbf.H4T0A9", true},
        {"PARTNER.DBF.aB3xY9", true},
        {"nav/ktetel.dbf.Ab12Cd", true},
        {"nav/ktetel.dbf", false},
        {"nav/a.tmp", false},
        {"sajat.dbf.Ab12Cd", false},
        {"settlement.pending", false},
        {"settlement.pending.old", false},
        {"settlement.pending.abc12", false},
        {"tavira.ini", false},
        {"tavira.ini.bak", false},
        {"afa.xml", false},
        {"sz_tavir.dbf", false},
        {"temp_new.txt", false},
        {"temp.dbf", false},
        {".adatatvetel-x/a", false},
        {".adatatvetel-Zz12Cd", false},  // a file, not the conversion's folder
        {"sub/settlement.pending.Ab3dE9", false},
        {"mentes/ment251213.zip", false},
        {"mentes/ment251213.rar", false},
        {"mentes/ment2512.zip.Ab12Cd.tmp", false},
        {"mentes/a.tmp", false},
        {"mentes/settlement.pending.Ab3dE9", false},
        {"a.tmp", false},  // the program folder's rule, not the company's
    };
    // ".adatatvetel-Ab12Cd" already exists as the folder of the two files below it. Its case
    // checks that the folder itself goes. ".adatatvetel-Zz12Cd" is touched as a plain file and
    // must stay.
    for (const Case& c : cases)
        if (std::string_view(c.name) != ".adatatvetel-Ab12Cd") touch(folder / c.name);
    // The second folder is checked against the backup temporaries' rule only.
    const std::vector<Case> secondCases = {{"ment251213.zip.Ab12Cd.tmp", true}, {"ment251213.zip", false}};
    for (const Case& c : secondCases) touch(second / c.name);
    // A link of a leftover's name stays, and what it points at too.
    const fs::path outside = fs::path(elsewhere.path().toStdString()) / "kept.txt";
    touch(outside);
    // A file link and a folder link that both have a leftover's form of name and point outside the
    // company folder. Neither the links nor the file outside may be removed.
    fs::create_symlink(outside, folder / "links.pending.abcdef");
    fs::create_directory_symlink(elsewhere.path().toStdString(), folder / ".adatatvetel-Lnk123");

    // Cleans both folders in one call.
    leftovers::removeFromCompanyFolder(folder, second);
    expectCleaned(folder, cases);
    expectCleaned(second, secondCases);
    EXPECT_TRUE(fs::is_symlink(folder / "links.pending.abcdef"));
    EXPECT_TRUE(fs::is_symlink(folder / ".adatatvetel-Lnk123"));
    EXPECT_TRUE(fs::exists(outside));
}

// Only a six-character suffix on registry.ini goes. The same suffix on update-server.ini, and a
// .tmp file, stay.
TEST(Leftovers, TheConfigurationFolderLosesTheRegistrysTemporaryOnly) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const std::vector<Case> cases = {{"registry.ini.Ab12Cd", true}, {"registry.ini", false},
                                     {"update-server.ini", false},   {"update-server.ini.Ab12Cd", false},
                                     {"a.tmp", false}};
    for (const Case& c : cases) touch(folder / c.name);
    leftovers::removeFromConfigFolder(folder);
    expectCleaned(folder, cases);
}

// What a running program still writes is held (a flock) and stays: the
// checked writer's new file, an archive being made, a conversion's folder.
TEST(Leftovers, TemporariesBeingWrittenStay) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    fs::create_directories(folder / "mentes");
    // The writer keeps its content in a temporary of its own until commit. This is the third entry
    // besides "mentes" and the conversion's folder.
    platform::FileReplacement note(folder / "settlement.pending");
    note.write("1;2;3\n");
    platform::zip::Writer archive(QString::fromStdString((folder / "mentes" / "ment251213.zip").string()));
    ASSERT_TRUE(archive.addData("a.dbf", "a"));
    fs::create_directory(folder / ".adatatvetel-Ab12Cd");
    // An exclusive flock on the folder, held as a running conversion would hold it.
    const int held = ::open((folder / ".adatatvetel-Ab12Cd").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto names = [&](const fs::path& f) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(f)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = names(folder), beforeBackups = names(folder / "mentes");
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(beforeBackups.size(), 1u);

    // While all three are held, the clean-up changes nothing in either folder.
    leftovers::removeFromCompanyFolder(folder);
    EXPECT_EQ(names(folder), before);
    EXPECT_EQ(names(folder / "mentes"), beforeBackups);
    note.commit();
    EXPECT_TRUE(archive.commit()) << archive.error().toStdString();
    ::close(held);
    // Once both writers have committed and the folder's lock is released, the conversion's folder
    // goes. Only the committed files remain under their final names.
    leftovers::removeFromCompanyFolder(folder);
    EXPECT_EQ(names(folder), (std::vector<std::string>{"mentes", "settlement.pending"}));
    EXPECT_EQ(names(folder / "mentes"), std::vector<std::string>{"ment251213.zip"});
}

// temp_old.dbf of a "Csere" killed after it named the journal twice, and a
// table being placed by a killed start, are second names of files that are
// held: they go, and the files keep their own names and bytes.
TEST(Leftovers, ASecondNameOfAHeldFileGoes) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    touch(folder / "sz_tavir.dbf");
    touch(folder / "partner.dbf");
    // temp_old.dbf and partner.dbf.Ab12Cd are extra hard links to the two tables.
    fs::create_hard_link(folder / "sz_tavir.dbf", folder / "temp_old.dbf");
    fs::create_hard_link(folder / "partner.dbf", folder / "partner.dbf.Ab12Cd");
    std::vector<int> held;
    for (const char* name : {"sz_tavir.dbf", "partner.dbf"}) {
        // Each lock is taken through the table's own name, and flock locks the file, not the name.
        // The second names therefore point at held files when the clean-up runs.
        held.push_back(::open((folder / name).c_str(), O_RDONLY));
        ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
    }
    leftovers::removeFromCompanyFolder(folder);
    // The locks are released only after the clean-up has run.
    for (int fd : held) ::close(fd);
    EXPECT_FALSE(fs::exists(folder / "temp_old.dbf"));
    EXPECT_FALSE(fs::exists(folder / "partner.dbf.Ab12Cd"));
    // A link count of 1 shows that only the second name was removed and the table kept its data
    // under its own name.
    EXPECT_EQ(fs::hard_link_count(folder / "sz_tavir.dbf"), 1u);
    EXPECT_EQ(fs::hard_link_count(folder / "partner.dbf"), 1u);
}

}  // namespace
