// The settings file tavira.ini: reader, writer and printer line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <QFileInfo>

#include "workspace/ini_file.h"
#include "platform/file_writer.h"

namespace {

// Builds a QStringList from UTF-8 literals, so the cases can hold accented keys and values.
QStringList lines(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l) out << QString::fromUtf8(s);
    return out;
}

// Each case gives the file's lines, the section header and key to look up, and the expected text.
// The case name goes into the failure message, so one loop reports each case separately.
TEST(IniReader, CasesOfTheLineRules) {
    // This 100-character value is for the cut case: read gives back only its first 80 characters.
    const QString hundred(100, QLatin1Char('x'));
    struct Case {
        const char* name;
        QStringList file;
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"plain", lines({"[ADATOK]", "név1=Próba Kft.", "város=Győr"}), "[ADATOK]", "név1", "Próba Kft."},
        {"blanks around the value", lines({"[ADATOK]", "város=   Győr  "}), "[ADATOK]", "város", "Győr"},
        {"a longer key before it wins: keys are prefixes", lines({"[ADATOK]", "név12=Hosszabb", "név1=Rövid"}), "[ADATOK]", "név1",
         "Hosszabb"},
        {"section header in small letters", lines({"[adatok]", "név1=Kis Bt."}), "[ADATOK]", "név1", "Kis Bt."},
        {"accented letters compared without case", lines({"[MÉRLEG]", "STATISZTIKAI JEL=123"}), "[mérleg]", "statisztikai jel", "123"},
        {"key of another section is not read", lines({"[ADATOK]", "x=1", "[MÁS]", "név1=Nem ez"}), "[ADATOK]", "név1", ""},
        {"first hit ends the section's search", lines({"[ADATOK]", "név1=Első", "név1=Második"}), "[ADATOK]", "név1", "Első"},
        {"a section found twice: the later hit replaces", lines({"[ADATOK]", "név1=Első", "[X]", "[ADATOK]", "név1=Második"}),
         "[ADATOK]", "név1", "Második"},
        {"values are cut to 80 characters", QStringList{"[A]", "k=" + hundred}, "[A]", "k", QString(80, QLatin1Char('x'))},
        {"a hit without = gives the line", lines({"[A]", "kulcs nincs egyenlőség"}), "[A]", "kulcs", "kulcs nincs egyenlőség"},
        {"key line before any section", lines({"név1=Sehol", "[ADATOK]"}), "[ADATOK]", "név1", ""},
        {"missing key", lines({"[ADATOK]", "város=Pécs"}), "[ADATOK]", "név1", ""},
        {"the special key Mentés=", lines({"[BEALLITASOK]", "Mentés=/mnt/ment"}), "[BEALLITASOK]", "Mentés=", "/mnt/ment"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ini::read(c.file, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected) << c.name;
}

// Each case applies one insert to a copy of before and compares the result with after. The keys
// here end with "=", and the value is written directly after it.
TEST(IniWriter, CasesOfTheLineRules) {
    struct Case {
        const char* name;
        QStringList before;
        const char* section;
        const char* key;
        const char* value;
        QStringList after;
    } cases[] = {
        {"replaces the key's line", lines({";", "[KAPCSOLATTARTO]", "Családnév=Régi"}), "[KAPCSOLATTARTO]", "Családnév=", "Új",
         lines({";", "[KAPCSOLATTARTO]", "Családnév=Új"})},
        {"missing key goes directly below the header", lines({"[KAPCSOLATTARTO]", "Telefonszám=123"}), "[KAPCSOLATTARTO]",
         "Családnév=", "", lines({"[KAPCSOLATTARTO]", "Családnév=", "Telefonszám=123"})},
        {"missing section is appended after an empty line", lines({";", "[ADATOK]", "név1=X"}), "[EGYENI VALL]", "ev_adójel=", "",
         lines({";", "[ADATOK]", "név1=X", "", "[EGYENI VALL]", "ev_adójel="})},
        {"a small-letter header is the section, as the reader finds it",
         lines({"[kapcsolattarto]", "Telefonszám=123"}), "[KAPCSOLATTARTO]", "Családnév=", "",
         lines({"[kapcsolattarto]", "Családnév=", "Telefonszám=123"})},
        {"a key in other letters is the key, accents included", lines({"[Mérleg]", "STATISZTIKAI JEL=1"}), "[MÉRLEG]",
         "statisztikai jel=", "2", lines({"[Mérleg]", "statisztikai jel=2"})},
        {"another section's line with the same key is untouched", lines({"[A]", "k=1", "[B]", "k=2"}), "[B]", "k=", "9",
         lines({"[A]", "k=1", "[B]", "k=9"})},
        {"every key line of the section is replaced", lines({"[A]", "k=1", "k=2"}), "[A]", "k=", "3", lines({"[A]", "k=3", "k=3"})},
    };
    for (auto& c : cases) {
        // A copy is taken because insert changes the list in place.
        QStringList l = c.before;
        ini::insert(l, QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(l, c.after) << c.name;
    }
    // Two keys inserted one after the other end up in reverse order below the header.
    QStringList l = lines({"[KAPCSOLATTARTO]"});
    ini::insert(l, "[KAPCSOLATTARTO]", "Keresztnév=", "");
    ini::insert(l, "[KAPCSOLATTARTO]", "Telefonszám=", "");
    EXPECT_EQ(l, lines({"[KAPCSOLATTARTO]", "Telefonszám=", "Keresztnév="}));
}

// printerName finds a "nyomtató=" line even before any section header and trims the blanks around
// the name. When there are several such lines, the last one wins.
TEST(PrinterLine, ReadAndWrite) {
    EXPECT_EQ(ini::printerName(lines({";", "nyomtató=  Irodai HP  ", "[ADATOK]"})), "Irodai HP");
    EXPECT_EQ(ini::printerName(lines({"nyomtató=Első", "nyomtató=Utolsó"})), "Utolsó");
    // Characters 10 to 39: a name longer than 30 characters is cut when read.
    EXPECT_EQ(ini::printerName(QStringList{"nyomtató=" + QString(35, QLatin1Char('P'))}), QString(30, QLatin1Char('P')));
    QStringList l = lines({";", "[ADATOK]", "név1=X"});
    // With no printer line in the file, setPrinterName appends one after the last line. An empty
    // name still leaves the key with nothing after the sign.
    ini::setPrinterName(l, "Laser");
    EXPECT_EQ(l, lines({";", "[ADATOK]", "név1=X", "nyomtató=Laser"}));
    ini::setPrinterName(l, "");
    EXPECT_EQ(l.last(), "nyomtató=");
}

// Fixture with a temporary folder for tavira.ini. bytes() returns the raw file, so the tests check
// the encoding and line ends themselves, and a missing file yields empty bytes.
class IniFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("tavira.ini"); }
    QByteArray bytes() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(IniFile, SavedInWindows1250WithCrLf) {
    ini::insert(path(), "[ADATOK]", "név1=", "Próba Kft.");
    // Inserting into a missing file creates it with a ";" line and an empty line before the new
    // section. The file is written in Windows-1250 with CR LF line ends, so é and ó are the single
    // bytes 0xE9 and 0xF3.
    EXPECT_EQ(bytes(), QByteArray(";\r\n\r\n[ADATOK]\r\nn\xE9v1=Pr\xF3""ba Kft.\r\n"));
    EXPECT_EQ(ini::read(path(), "[ADATOK]", "név1"), "Próba Kft.");
    // Lines that end with a lone LF (edited elsewhere) read the same.
    QFile f(path());
    f.open(QIODevice::WriteOnly);
    // The file is rewritten by hand in Windows-1250 (0xE1 for á, 0xE9 for é) with lone LF line
    // ends. Read still returns "Pécs".
    f.write("[ADATOK]\nv\xE1ros=P\xE9""cs\n");
    f.close();
    EXPECT_EQ(ini::read(path(), "[ADATOK]", "város"), "Pécs");
}

// A folder at the file's path makes insert throw IniError and leaves the folder in place, and read
// returns an empty string.
TEST_F(IniFile, AFileThatCannotBeReadIsLeftAlone) {
    QDir(dir.path()).mkdir("tavira.ini");  // a folder by the file's name cannot be read as a file
    EXPECT_THROW(ini::insert(path(), "[ADATOK]", "név1=", "X"), ini::IniError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(ini::read(path(), "[ADATOK]", "név1"), "");
}

// A file over the bound, a FIFO and a link to a device: each is refused at
// once (no wait for a writer, no read of an endless file), the reader gets
// nothing, the writer throws a Hungarian text naming the file and the bound,
// and the file stays as it was.
TEST_F(IniFile, AFileOverTheBoundOrNoRegularFileIsRefusedAtOnce) {
    // large.ini holds a valid section followed by kSizeLimit filler bytes, so only its first lines
    // take it over the bound. zero.ini is a symbolic link to /dev/zero.
    const QString large = dir.filePath("large.ini"), fifo = dir.filePath("fifo.ini"), zero = dir.filePath("zero.ini");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ADATOK]\r\nn\xE9v1=Nagy\r\n");
        f.write(QByteArray(static_cast<qsizetype>(ini::kSizeLimit), ';'));
    }
    // If the FIFO cannot be made, the test stops here, since the cases after it would check
    // nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const struct {
        QString path;
        const char* said;
    } cases[] = {
        {large, "legfeljebb 64 KB méretű"},
        {fifo, "csővezeték (FIFO)"},
        {zero, "eszköz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The size is taken before the calls, so the check after them shows that neither read nor
        // insert changed the file.
        const qint64 size = QFileInfo(c.path).size();
        EXPECT_EQ(ini::read(c.path, "[ADATOK]", "név1"), "");
        // unreadable reports each of the three as refused, matching read's empty result.
        EXPECT_TRUE(ini::unreadable(c.path));
        try {
            ini::insert(c.path, "[ADATOK]", "név1=", "X");
            ADD_FAILURE() << "written";
        } catch (const ini::IniError& e) {
            const QString text = QString::fromUtf8(e.what());
            // The message must start by naming the file in parentheses and must contain the case's
            // own words: the 64 KB bound, the FIFO or the device.
            EXPECT_TRUE(text.startsWith("A beállítófájl (" + c.path + ")")) << e.what();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << e.what();
        }
        EXPECT_EQ(QFileInfo(c.path).size(), size);
    }
    // One byte less than the bound past the lines is read.
    QFile f(large);
    // Cut to exactly kSizeLimit bytes, the file is accepted and "Nagy" is read, so a size equal to
    // the bound is still allowed.
    ASSERT_TRUE(f.resize(static_cast<qint64>(ini::kSizeLimit)));
    EXPECT_EQ(ini::read(large, "[ADATOK]", "név1"), "Nagy");
}

TEST_F(IniFile, TextTheCodePageCannotHoldIsRefusedAndTheFileKept) {
    ini::insert(path(), "[ADATOK]", "név1=", "Régi");
    const QByteArray before = bytes();
    // These characters have no Windows-1250 form, so insert throws and the bytes from the first
    // insert stay as they were.
    EXPECT_THROW(ini::insert(path(), "[ADATOK]", "név1=", "漢字 Kft."), ini::IniError);
    EXPECT_EQ(bytes(), before);
    EXPECT_THROW(ini::saveText(path(), "[ADATOK]\nnév1=漢字"), ini::IniError);
    EXPECT_EQ(bytes(), before);
    // saveText takes the whole text of the file. Each LF becomes CR LF, and Ú is stored as the
    // single byte 0xDA.
    ini::saveText(path(), "[ADATOK]\nnév1=Új\n");
    EXPECT_EQ(bytes(), QByteArray("[ADATOK]\r\nn\xE9v1=\xDAj\r\n"));
}

// "Mentés" on a full disk: the old file stays whole and the error says so.
TEST_F(IniFile, AFullDiskLeavesTheOldFileAndSaysSo) {
    ini::saveText(path(), "[ADATOK]\nnév1=Régi\n");
    const QByteArray before = bytes();
    // For each of the write, sync and close steps, an injected ENOSPC makes saveText throw a
    // message containing "régi változat megmaradt", and the file keeps the bytes of the earlier
    // save.
    for (auto step : {platform::write_faults::Step::Write, platform::write_faults::Step::Sync,
                      platform::write_faults::Step::Close}) {
        platform::write_faults::inject(step, ENOSPC);
        try {
            ini::saveText(path(), "[ADATOK]\nnév1=Új\n");
            ADD_FAILURE() << "reported as saved";
        } catch (const ini::IniError& e) {
            EXPECT_NE(std::string(e.what()).find("régi változat megmaradt"), std::string::npos) << e.what();
        }
        EXPECT_EQ(bytes(), before);
    }
    // Removes the injected fault, so later writes in the process are not failed.
    platform::write_faults::clear();
}

}  // namespace
