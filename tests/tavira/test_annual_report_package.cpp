// The fill of the annual-report package without a window: the form lines that
// take a field, the identifiers with the form-type codes, the choice of the
// package, and the copy, read back by python3's zipfile.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "annual_report_packages.h"
#include "reports/annual_report_package.h"

namespace {

namespace ar = reports::annual_report;
namespace packages = annual_report_packages;

QByteArray lines(std::initializer_list<const char*> ls) {
    QByteArray out;
    for (const char* l : ls) out += QByteArray(l) + "\r\n";
    return out;
}

TEST(AnnualReportForm, FieldLinesReplaceTheFormLinesThatHoldTheIdentifier) {
    struct Case {
        const char* name;
        std::vector<ar::Field> fields;
        QString balanceCode, incomeCode;
        QByteArray form, filled;
    };
    const Case cases[] = {
        {"a balance-sheet line with its type",
         {{"Msor5", 123}},
         "M_02", "Ek_01",
         lines({"<mezok>", "  <mezo eazon=\"Msor5_3_2_0\"></mezo>", "</mezok>"}),
         lines({"<mezok>", "<mezo eazon=\"M_02_Msor5_3_2_0\">123</mezo>", "</mezok>"})},
        {"no type chosen", {{"Msor5", 123}}, "", "", lines({"<mezo eazon=\"Msor5_3_2_0\"/>"}),
         lines({"<mezo eazon=\"_Msor5_3_2_0\">123</mezo>"})},
        {"an income-statement line", {{"Eksor7", -45}}, "M_02", "Ek_01", lines({"x Eksor7_3_2_0 y"}),
         lines({"<mezo eazon=\"Ek_01_Eksor7_3_2_0\">-45</mezo>"})},
        {"two form lines with one identifier", {{"Msor5", 1}}, "M_01", "", lines({"Msor5_3_2_0", "a", " Msor5_3_2_0"}),
         lines({"<mezo eazon=\"M_01_Msor5_3_2_0\">1</mezo>", "a", "<mezo eazon=\"M_01_Msor5_3_2_0\">1</mezo>"})},
        {"a line without Msor or Eksor stays", {{"sor9", 5}}, "M_01", "Ek_01", lines({"<x>sor9_3_2_0</x>"}),
         lines({"<x>sor9_3_2_0</x>"})},
        {"Msor5 is not Msor50", {{"Msor5", 5}}, "M_01", "", lines({"Msor50_3_2_0"}), lines({"Msor50_3_2_0"})},
        {"- and empty identifiers are never written", {{"-", 5}, {"", 6}, {" - ", 7}}, "M_01", "",
         lines({"Msor_3_2_0", "-_3_2_0 Msor", "_3_2_0 Msor"}), lines({"Msor_3_2_0", "-_3_2_0 Msor", "_3_2_0 Msor"})},
        {"other lines keep their bytes; LF and CR end lines too", {{"Msor1", 2}}, "M_01", "",
         QByteArray("<?xml?>\n\xf5\xfb\rMsor1_3_2_0\r\nlast"),
         QByteArray("<?xml?>\r\n\xf5\xfb\r\n<mezo eazon=\"M_01_Msor1_3_2_0\">2</mezo>\r\nlast\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ar::fillForm(c.form, c.fields, c.balanceCode, c.incomeCode), c.filled) << c.name;
}

TEST(AnnualReportForm, TheTypeCodesAreTheChosenItemsFirstCharacters) {
    EXPECT_EQ(ar::typeCode("M_02 - Éves", 4), "M_02");
    EXPECT_EQ(ar::typeCode("Ek_01 - Összköltség A", 5), "Ek_01");
    EXPECT_EQ(ar::typeCode("", 4), "");
}

class Package : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QTemporaryDir dir_;
};

TEST_F(Package, TheLastPackageInNameOrderIsFilled) {
    EXPECT_EQ(ar::findPackage(dir_.path()).toStdString(), "");
    for (const char* name : {"b.obr", "_beszamolo.obr", "beszamolo.obr", "z.txt"}) QFile(path(name)).open(QIODevice::WriteOnly);
    EXPECT_EQ(ar::findPackage(dir_.path()).toStdString(), path("beszamolo.obr").toStdString());
}

TEST_F(Package, TheCopyCarriesEveryOtherEntryByteForByte) {
    const packages::Entries original = {
        {"balanceForm.xml", lines({"<form>", "<mezo eazon=\"Msor5_3_2_0\"></mezo>", "<mezo eazon=\"Eksor2_3_2_0\"></mezo>", "</form>"})},
        {"CEGINFO_EB/", {}},
        {"CEGINFO_EB/ceg.xml", "<ceg>Őrség Fűszer Kft.</ceg>"},
        {"CEGINFO_EB/logo.bin", QByteArray(3000, '\x07') + QByteArray("\x00\xff", 2)},
        {"melleklet/kiegeszito.pdf", "%PDF-1.4 nothing"},
    };
    ASSERT_TRUE(packages::write(path("beszamolo.obr"), original));
    const QByteArray form = ar::readFormData(path("beszamolo.obr"));
    ar::writeCopy(path("beszamolo.obr"), path("_beszamolo.obr"), ar::fillForm(form, {{"Msor5", 123}, {"Eksor2", 7}}, "M_02", "Ek_01"));

    packages::Entries expected = original;
    expected["balanceForm.xml"] = lines({"<form>", "<mezo eazon=\"M_02_Msor5_3_2_0\">123</mezo>",
                                         "<mezo eazon=\"Ek_01_Eksor2_3_2_0\">7</mezo>", "</form>"});
    EXPECT_EQ(packages::read(path("_beszamolo.obr")), expected);
    EXPECT_EQ(packages::read(path("beszamolo.obr")), original);
    EXPECT_EQ(files(), (QStringList{"_beszamolo.obr", "beszamolo.obr"}));
}

TEST_F(Package, APackageThatCannotBeReadWritesNothing) {
    {
        QFile f(path("nem_zip.obr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a ZIP file");
    }
    ASSERT_TRUE(packages::write(path("ures.obr"), {{"CEGINFO_EB/ceg.xml", "x"}}));
    const QStringList before = files();
    for (const char* name : {"nincs.obr", "nem_zip.obr", "ures.obr"}) {
        EXPECT_THROW(ar::readFormData(path(name)), ar::PackageError) << name;
        EXPECT_THROW(ar::writeCopy(path(name), path(QStringLiteral("_") + name), "x"), ar::PackageError) << name;
    }
    EXPECT_EQ(files(), before);
}

// Thousands of entries are copied as they are stored, in one reading of the
// package (a reading of the whole package for each entry took minutes).
TEST_F(Package, APackageOfManyEntriesIsCopiedWhole) {
    packages::Entries original = {{"balanceForm.xml", "Msor1_3_2_0\r\n"}};
    for (int i = 0; i < 8000; ++i)
        original[QStringLiteral("melleklet/%1.txt").arg(i, 5, 10, QLatin1Char('0'))] = QByteArray::number(i).repeated(i % 7 + 1);
    ASSERT_TRUE(packages::write(path("beszamolo.obr"), original));
    ar::writeCopy(path("beszamolo.obr"), path("_beszamolo.obr"), "kitöltve\r\n");
    packages::Entries expected = original;
    expected["balanceForm.xml"] = "kitöltve\r\n";
    EXPECT_EQ(packages::read(path("_beszamolo.obr")), expected);
}

// A package whose entries say they hold more than the fill takes is refused
// by a message that names the limit, and nothing is written.
TEST_F(Package, APackageBeyondTheLimitIsRefused) {
    ASSERT_TRUE(packages::write(path("beszamolo.obr"), {{"balanceForm.xml", "Msor1_3_2_0\r\n"}, {"nagy.bin", "x"}}));
    // The central directory made to say that nagy.bin holds 3 GB.
    const QByteArray patched = packages::runPython(
        QStringLiteral("import struct, sys\n"
                       "p = sys.stdin.read().strip()\n"
                       "b = bytearray(open(p, 'rb').read())\n"
                       "i = b.rfind(b'PK\\x01\\x02')\n"
                       "b[i + 24:i + 28] = struct.pack('<I', 3 << 30)\n"
                       "open(p, 'wb').write(b)\n"),
        path("beszamolo.obr").toUtf8());
    ASSERT_TRUE(patched.isEmpty()) << patched.toStdString();
    const QStringList before = files();
    try {
        ar::writeCopy(path("beszamolo.obr"), path("_beszamolo.obr"), "x");
        FAIL() << "no refusal";
    } catch (const ar::PackageError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("túl nagy"))) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("%1 MB").arg(ar::kPackageSizeLimit >> 20))) << e.what();
    }
    EXPECT_EQ(files(), before);
}

// The fill's bounds, each shown by the smallest package over it, made in the
// test: form data of kFormDataLimit + 1 line feeds (16 KB deflated; the fill
// kept an object per line, and 200 MB of them took minutes and GBs), a
// package of 10,001 entries (refused from its end record, before libzip reads
// the directory), and an entry whose directory says it holds 4 GB.  Each
// message names the package and what is wrong in Hungarian; nothing is written.
TEST_F(Package, APackageOverItsBoundsIsRefusedBeforeItIsRead) {
    const QString script = QStringLiteral(
        "import struct, sys, zipfile\n"
        "path, kind, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
        "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    if kind == 'lines': z.writestr('balanceForm.xml', b'\\n' * (limit + 1))\n"
        "    else: z.writestr('balanceForm.xml', b'Msor1_3_2_0\\r\\n')\n"
        "    if kind == 'entries':\n"
        "        for i in range(10000): z.writestr('m/%d' % i, b'')\n"
        "    if kind == 'declared': z.writestr('nagy.bin', b'x')\n"
        "if kind == 'declared':\n"
        "    b = bytearray(open(path, 'rb').read())\n"
        "    i = b.rfind(b'PK\\x01\\x02')\n"
        "    b[i + 20:i + 28] = struct.pack('<II', 0xFFFFFFFF, 0xFFFFFFFF)\n"
        "    open(path, 'wb').write(b)\n");
    const struct {
        const char* kind;
        const char* said;
    } cases[] = {
        {"lines", "„balanceForm.xml” a(z) %1 archívumban túl nagy (16 MB): a program legfeljebb 16 MB méretűt olvas be."},
        {"entries", "A(z) %1 archívum túl sok bejegyzést tartalmaz (10001): a program legfeljebb 10000 bejegyzésű"},
        {"declared", "A(z) %1 nem olvasható: sérült ZIP archívum: a tartalomjegyzéke olyat ír, ami a fájlban nincs meg."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString package = path(QStringLiteral("%1.obr").arg(QString::fromUtf8(c.kind)));
        QProcess maker;
        maker.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), script, package, QString::fromUtf8(c.kind), QString::number(ar::kFormDataLimit)});
        ASSERT_TRUE(maker.waitForFinished(600000));  // minutes on a busy machine
        ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
        const QStringList before = files();
        // The copy takes the form already filled: only a package it cannot copy is refused by it.
        for (int step = 0; step < (QByteArray(c.kind) == "lines" ? 1 : 2); ++step) {
            try {
                if (step == 0) ar::readFormData(package);
                else ar::writeCopy(package, path(QStringLiteral("_copy.obr")), "x");
                ADD_FAILURE() << "read";
            } catch (const ar::PackageError& e) {
                const QString text = QString::fromUtf8(e.what());
                EXPECT_TRUE(text.startsWith(QStringLiteral("Az e-beszámoló (%1.obr) nem tölthető ki.").arg(c.kind))) << e.what();
                EXPECT_TRUE(text.contains(QString::fromUtf8(c.said).arg(package))) << e.what();
                EXPECT_FALSE(text.contains(QStringLiteral("inconsistent"))) << e.what();
            }
        }
        EXPECT_EQ(files(), before);
    }
    // The fill itself takes no form over the bound, and fills one at the bound line by line.
    EXPECT_THROW(ar::fillForm(QByteArray(ar::kFormDataLimit + 1, '\n'), {{"Msor1", 1}}, "M_01", ""), ar::PackageError);
    const QByteArray filled = ar::fillForm(QByteArray(ar::kFormDataLimit, '\n'), {{"Msor1", 1}}, "M_01", "");
    EXPECT_EQ(filled.size(), 2 * ar::kFormDataLimit);
}

TEST_F(Package, AFailedCopyKeepsTheEarlierCopy) {
    ASSERT_TRUE(packages::write(path("beszamolo.obr"), {{"balanceForm.xml", "Msor1_3_2_0\r\n"}}));
    ar::writeCopy(path("beszamolo.obr"), path("_beszamolo.obr"), "first\r\n");
    const QByteArray earlier = [&] {
        QFile f(path("_beszamolo.obr"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The copy's name taken by a folder: the new copy cannot be put in place.
    QDir(dir_.path()).mkdir("_masik.obr");
    QDir(dir_.path()).mkdir("_masik.obr/x");
    EXPECT_THROW(ar::writeCopy(path("beszamolo.obr"), path("_masik.obr"), "second\r\n"), ar::PackageError);
    EXPECT_EQ(files(), (QStringList{"_beszamolo.obr", "beszamolo.obr"}));
    QFile f(path("_beszamolo.obr"));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), earlier);
}

}  // namespace
