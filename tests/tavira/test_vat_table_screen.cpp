// The VAT-table screen of the main window, offscreen: the menu item and the
// lists, the side fixed by the reverse-charge kind, and the PDF that
// "Lista készítés" writes, read back with poppler: every line of the window
// with its columns, the totals, long lists whose closing block falls at a
// page's end, and the settings table that cannot be opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "reports/vat_table.h"
#include "workspace/ini_file.h"
#include "company_fixture.h"
#include "pdf_reader.h"
#include "platform/dialogs.h"
#include "reports/report_frame.h"
#include "tavira1.h"
#include "vat_table_fixture.h"

namespace fs = std::filesystem;
using platform::dialogs::Request;
using vat_table_fixture::Line;

// Texts in the failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kPayableTitle = QStringLiteral("B E F I Z E T E N D Ő Á F A");

class VatTableScreen : public ::testing::Test, public company_fixture::ScreenTest {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        company_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(useNewConfiguration());
        ASSERT_TRUE(config_->isValid() && company_->isValid());
        reports::setViewerStarter([this](const reports::ViewerStart& s) {
            viewed.push_back(s);
            return true;
        });
        namespace layout = tables::layout;
        for (const auto& [name, fields] :
             std::initializer_list<std::pair<std::string_view, const std::vector<tables::FieldDef>*>>{
                 {layout::kChart, &layout::chartFields()}, {layout::kJobs, &layout::jobFields()},
                 {layout::kReportLines, &layout::reportLineFields()}, {layout::kPartners, &layout::partnerFields()}})
            tables::Table::create(file(name), *fields);
        vat_table_fixture::writeSettings(file(layout::kSettings), {{std::string(layout::settings::kPayableVat), "467"},
                                                                   {std::string(layout::settings::kReclaimableVat), "466"}});
        ini::save(company_->filePath("tavira.ini"), {";", "[ADATOK]", "név1=Minta Kft", "város=Győr", "adószám=12345678142"});
    }
    void TearDown() override {
        window.reset();
        platform::dialogs::setAnswerer({});
        reports::setViewerStarter({});
    }

    fs::path file(std::string_view name) const {
        return fs::path(ScreenTest::file(name).toStdString());
    }

    // Writes the journal and opens the company in a new window.  A bank
    // posting without VAT closes the journal, so that the opening finds its
    // last posting whole and keeps every line.
    void open(std::vector<Line> journal) {
        journal.push_back({.name = "bank", .account = "384", .contra = "", .debit = true, .amount = 100, .vat = 0,
                           .rate = "", .posting = 999});
        journal.push_back({.name = "bank", .account = "311", .contra = "384", .amount = 100, .vat = 0, .rate = "",
                           .posting = 999});
        vat_table_fixture::write(file(tables::layout::kJournal), journal);
        window = std::make_unique<TForm2>(company_->path());
        window->show();
        QElapsedTimer t;
        t.start();
        while (!window->Table1.isOpen() && t.elapsed() < 10000) QApplication::processEvents();
        ASSERT_TRUE(window->Table1.isOpen());
        asked_.clear();
        auto* item = window->findChild<QAction*>("FAtbla1");
        ASSERT_TRUE(item);
        item->trigger();
    }

    template <typename T>
    T* widget(const char* name) {
        T* w = window->findChild<T*>(QString::fromUtf8(name));
        if (!w) ADD_FAILURE() << "no widget " << name;
        return w;
    }
    QComboBox* box(const char* name) { return widget<QComboBox>(name); }
    void choose(const char* name, const QString& text) {
        QComboBox* b = box(name);
        const int i = b->findText(text);
        if (i >= 0) b->setCurrentIndex(i);
        else b->setEditText(text);
    }

    // Presses "Lista készítés" and reads the PDF that the viewer was started on.
    std::vector<pdf_reader::Page> makeList() {
        viewed.clear();
        widget<QPushButton>("Button23")->click();
        EXPECT_TRUE(asked_.empty()) << asked_.front().text.toStdString();
        EXPECT_EQ(viewed.size(), 1u);
        if (viewed.empty()) return {};
        const QString pdf = window->last_pdf_file;
        EXPECT_EQ(viewed[0].arguments.last(), pdf);
        EXPECT_EQ(QFileInfo(pdf).absolutePath(), QFileInfo(company_->path()).absoluteFilePath());
        return pdf_reader::read(pdf);
    }

    std::vector<reports::ViewerStart> viewed;
    std::unique_ptr<TForm2> window;
};

// The printed lines of a page below the column headings (the second heading
// line ends with "áfa").
QStringList bodyLines(const pdf_reader::Page& page) {
    const QStringList all = page.lines();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].startsWith("szám száma kelte")) return all.mid(i + 1);
    return {};
}

// The words of the printed line whose first word is `first`, by their right edges.
std::vector<pdf_reader::Word> rowWords(const pdf_reader::Page& page, const QString& first, double fromY = 0) {
    double top = -1;
    for (const pdf_reader::Word& w : page.words)
        if (w.text == first && w.yMin > fromY && (top < 0 || w.yMin < top)) top = w.yMin;
    std::vector<pdf_reader::Word> out;
    for (const pdf_reader::Word& w : page.words)
        if (top >= 0 && std::abs(w.yMin - top) < 2.5) out.push_back(w);
    return out;
}

// The text whose right edge is at x (within a point and a half).
QString rightAt(const std::vector<pdf_reader::Word>& words, int x) {
    for (const pdf_reader::Word& w : words)
        if (std::abs(w.xMax - x) < 1.5) return w.text;
    return {};
}

// The right edges of the ten amount columns on the landscape PDF page.
const int kAmountX[10] = {530, 564, 598, 632, 665, 699, 733, 766, 800, 834};

// ---- the panel ----------------------------------------------------------------------------------

TEST_F(VatTableScreen, MenuItemSetsTheListsAndTheKindFixesTheSide) {
    open({});
    ASSERT_TRUE(window->vatTablePanel().isVisible());
    const struct {
        const char* name;
        QStringList items;
        const char* current;
    } lists[] = {
        {"ComboBox1", window->vat_screen_lists.kinds, "Általános számlák"},
        {"ComboBox2", window->vat_screen_lists.startMonths, "1"},
        {"ComboBox4", window->vat_screen_lists.monthCounts, "1"},
        {"ComboBox5", window->vat_screen_lists.listKinds, "Befizetendő"},
        {"ComboBox6", {}, ""},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        QStringList items;
        for (int i = 0; i < box(l.name)->count(); ++i) items << box(l.name)->itemText(i);
        EXPECT_EQ(items, l.items);
        EXPECT_EQ(box(l.name)->currentText(), QString::fromUtf8(l.current));
        EXPECT_TRUE(box(l.name)->isEditable());
    }
    EXPECT_EQ(window->vat_screen_lists.monthCounts.last(), "Gyakorított");
    EXPECT_FALSE(widget<QCheckBox>("CheckBox10")->isChecked());
    EXPECT_EQ(widget<QPushButton>("Button23")->text(), "Lista készítés");

    // The reverse-charge kind takes the reclaimable side and hides the choice.
    choose("ComboBox1", "Fordítottan adózó");
    EXPECT_EQ(box("ComboBox5")->currentText(), "Visszaigényelhető");
    EXPECT_TRUE(box("ComboBox5")->isHidden());

    // The menu again: every list on its first item, the side still hidden.
    choose("ComboBox2", "7");
    box("ComboBox6")->setEditText("46");
    widget<QCheckBox>("CheckBox10")->setChecked(true);
    window->findChild<QAction*>("FAtbla1")->trigger();
    EXPECT_EQ(box("ComboBox1")->currentText(), "Általános számlák");
    EXPECT_EQ(box("ComboBox2")->currentText(), "1");
    EXPECT_EQ(box("ComboBox5")->currentText(), "Befizetendő");
    EXPECT_EQ(box("ComboBox6")->currentText(), "");
    EXPECT_FALSE(widget<QCheckBox>("CheckBox10")->isChecked());
    EXPECT_TRUE(box("ComboBox5")->isHidden());
    // Until the user changes the kind.
    choose("ComboBox1", "Közösségi számlák");
    EXPECT_FALSE(box("ComboBox5")->isHidden());
    EXPECT_EQ(box("ComboBox5")->currentText(), "Befizetendő");
}

// ---- the list ------------------------------------------------------------------------------------

// Postings of February to June: sales (credit) and purchases (debit),
// general, reverse-charge and intra-community, with their head and VAT
// lines, which the list never shows.
std::vector<Line> smallJournal() {
    return {
        {.name = "Eladás február", .account = "911", .amount = 5000, .vat = 1350, .month = 2, .posting = 1, .document = "V-1"},
        {.name = "fej", .account = "311", .contra = "", .debit = true, .amount = 12700, .vat = 2700, .rate = "", .posting = 2, .document = "V-2"},
        {.name = "Áru eladás", .account = "911", .amount = 10000, .vat = 2700, .posting = 2, .document = "V-2"},
        {.name = "áfa sor", .account = "467", .amount = 2700, .vat = std::nullopt, .rate = "", .posting = 2, .document = "V-2"},
        {.name = "Könyv eladás", .account = "9121", .amount = 2000, .vat = 100, .rate = "5", .month = 4, .posting = 3,
         .document = "SZAMLA-2026-ABCDEFGHIJ", .partner = "Könyvesbolt és Antikvárium Kft",
         .docDate = tables::Date{2026, 4, 2}, .perfDate = tables::Date{2026, 4, 1}},
        {.name = "Szolgáltatás tárgyi mentes export", .account = "913", .amount = 3000, .vat = 0, .rate = "TM", .month = 5,
         .posting = 4, .document = "V-4", .docDate = tables::Date{2026, 5, 20}, .perfDate = tables::Date{2026, 5, 20}},
        {.name = "Kézi áfa", .account = "467", .contra = "kézi", .amount = 300, .vat = 0, .month = 5, .posting = 5, .document = "K-1"},
        {.name = "Anyag", .account = "512", .contra = "454", .debit = true, .amount = 8000, .vat = 2160, .month = 3, .posting = 6,
         .document = "B-6", .partner = "Szállító Bt"},
        {.name = "Építési munka", .account = "512", .contra = "454", .debit = true, .amount = 40000, .vat = 10800, .kind = "F",
         .month = 3, .posting = 7, .document = "B-7", .partner = "Építő Kft"},
        {.name = "Közösségi eladás", .account = "911", .amount = 7000, .vat = 0, .rate = "KM", .kind = "K", .month = 3,
         .posting = 8, .document = "V-8", .partner = "Kunde GmbH"},
        {.name = "Eladás június", .account = "911", .amount = 9000, .vat = 2430, .month = 6, .posting = 9, .document = "V-9"},
    };
}

TEST_F(VatTableScreen, ThePdfShowsEveryLineOfTheWindowWithItsColumnsAndTheTotals) {
    open(smallJournal());
    struct Case {
        const char* what;
        const char* kind;
        const char* start;
        const char* count;
        const char* side;  // nullptr: as the kind left it
        const char* prefix;
        QString title;
        QString period;
        QStringList lines;                   // the body lines, as pdftotext reads them
        std::vector<QStringList> amounts;    // per line: the ten amount columns
        QStringList sums;                    // the ten column sums
        QString payable, reclaimable;
    } cases[] = {
        {"sales of March to May", "Általános számlák", "3", "3", "Befizetendő", "", kPayableTitle, "3 - 5 hónap",
         {"2 V-2 2026.03.10. 2026.03.10. 911 Vevő Kft 2026.03.08. Áru eladás 12700 10000 2700",
          // The long document number one size smaller; the description cut to 20 characters.
          "3 SZAMLA-2026-ABCDEFGHIJ 2026.04.02. 2026.04.02. 9121 Könyvesbolt és Antik 2026.04.01. Könyv eladás 2100 2000 100",
          "4 V-4 2026.05.20. 2026.05.20. 913 Vevő Kft 2026.05.20. Szolgáltatás tárgyi 3000 3000",
          "5 K-1 2026.03.10. 2026.03.10. 467 Vevő Kft 2026.03.08. Kézi áfa 300 300 0"},
         {{"12700", "10000", "2700", "", "", "", "", "", "", ""},
          {"2100", "", "", "", "", "2000", "100", "", "", ""},
          {"3000", "", "", "", "", "", "", "3000", "", ""},
          {"300", "300", "0", "", "", "", "", "", "", ""}},
         {"18100", "10300", "2700", "0", "0", "2000", "100", "3000", "0", "0"},
         "300", "0"},
        {"purchases of March", "Általános számlák", "3", "1", "Visszaigényelhető", "", "VISSZAIGÉNYELHETŐ ÁFA", "3 - 3 hónap",
         {"6 B-6 2026.03.10. 2026.03.10. 512 Szállító Bt 2026.03.08. Anyag 10160 8000 2160"},
         {{"10160", "8000", "2160", "", "", "", "", "", "", ""}},
         {"10160", "8000", "2160", "0", "0", "0", "0", "0", "0", "0"},
         "0", "0"},
        // The kind takes the debit side under its own title.
        {"reverse charge", "Fordítottan adózó", "1", "12", nullptr, "", "FORDÍTOTTAN ADÓZÓK BEFIZETENDŐ", "1 - 12 hónap",
         {"7 B-7 2026.03.10. 2026.03.10. 512 Építő Kft 2026.03.08. Építési munka 50800 40000 10800"},
         {{"50800", "40000", "10800", "", "", "", "", "", "", ""}},
         {"50800", "40000", "10800", "0", "0", "0", "0", "0", "0", "0"},
         "0", "0"},
        {"intra-community sales", "Közösségi számlák", "1", "12", "Befizetendő", "9", kPayableTitle, "1 - 12 hónap",
         {"8 V-8 2026.03.10. 2026.03.10. 911 Kunde GmbH 2026.03.08. Közösségi eladás 7000 7000"},
         {{"7000", "", "", "", "", "", "", "7000", "", ""}},
         {"7000", "0", "0", "0", "0", "0", "0", "7000", "0", "0"},
         "0", "0"},
        // Nothing listed: the header and the closing block with zeros.
        {"nothing in the window", "Általános számlák", "7", "1", "Befizetendő", "", kPayableTitle, "7 - 7 hónap",
         {}, {}, {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->findChild<QAction*>("FAtbla1")->trigger();
        choose("ComboBox1", QString::fromUtf8(c.kind));
        choose("ComboBox2", c.start);
        choose("ComboBox4", c.count);
        if (c.side) choose("ComboBox5", QString::fromUtf8(c.side));
        box("ComboBox6")->setEditText(c.prefix);
        const std::vector<pdf_reader::Page> pages = makeList();
        ASSERT_EQ(pages.size(), 1u);
        const pdf_reader::Page& p = pages[0];
        EXPECT_NEAR(p.width, 842, 1);
        EXPECT_NEAR(p.height, 595, 1);
        const QStringList all = p.lines();
        ASSERT_GE(all.size(), 6);
        EXPECT_EQ(all[0], "Minta Kft");
        EXPECT_TRUE(all.contains(c.title)) << all.join('\n').toStdString();
        EXPECT_TRUE(all.contains(c.period)) << all.join('\n').toStdString();
        EXPECT_TRUE(all.contains("szám száma kelte kelte száma dátuma alap áfa alap áfa alap áfa mentes alap áfa"))
            << all.join('\n').toStdString();

        const QStringList body = bodyLines(p);
        ASSERT_EQ(body.size(), c.lines.size() + 3) << body.join('\n').toStdString();
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(body[i], c.lines[i]);
            // Each amount right-aligned at its column.
            const auto words = rowWords(p, body[i].section(' ', 0, 0), p.topOf("áfa"));
            for (int col = 0; col < 10; ++col)
                EXPECT_EQ(rightAt(words, kAmountX[col]), c.amounts[static_cast<size_t>(i)][col]) << "line " << i << " column " << col;
        }
        EXPECT_EQ(body[c.lines.size()], "Ö S S Z E S E N " + c.sums.join(' '));
        const auto sumWords = rowWords(p, "Ö");
        for (int col = 0; col < 10; ++col) EXPECT_EQ(rightAt(sumWords, kAmountX[col]), c.sums[col]) << "sum " << col;
        EXPECT_EQ(body[c.lines.size() + 1], "Befizetendő Áfa számlaszámra könyvelt tételek : " + c.payable);
        EXPECT_EQ(body[c.lines.size() + 2], "Visszaigényelhető Áfa számlaszámra könyvelt tételek : " + c.reclaimable);
        EXPECT_EQ(rightAt(rowWords(p, "Befizetendő", p.topOf("Ö")), 357), c.payable);
    }
}

TEST_F(VatTableScreen, ALongDocumentNumberIsDrawnSmaller) {
    open(smallJournal());
    choose("ComboBox2", "4");
    const std::vector<pdf_reader::Page> pages = makeList();
    ASSERT_EQ(pages.size(), 1u);
    const auto words = rowWords(pages[0], "3", pages[0].topOf("áfa"));
    double document = 0, number = 0;
    for (const pdf_reader::Word& w : words) {
        if (w.text == "SZAMLA-2026-ABCDEFGHIJ") document = w.yMax - w.yMin;
        if (w.text == "2026.04.02.") number = w.yMax - w.yMin;
    }
    ASSERT_GT(document, 0);
    ASSERT_GT(number, 0);
    EXPECT_NEAR(document / number, 4.0 / 5.0, 0.05);
}

// A month of sales numbered 1 to n.
std::vector<Line> manyLines(int n) {
    std::vector<Line> lines;
    for (int i = 1; i <= n; ++i)
        lines.push_back({.name = "Tétel " + std::to_string(i), .amount = 1000 * i, .vat = 270 * i, .posting = i,
                         .document = "V-" + std::to_string(i)});
    return lines;
}

TEST_F(VatTableScreen, AClosingBlockAtThePagesEndLosesNoLine) {
    // Twenty lines a page; the closing block needs six lines, so it fits
    // after the sixteenth line of a page and moves to a new page after more.
    struct Case {
        int lines;
        size_t pages;
    } cases[] = {{16, 1}, {17, 2}, {19, 2}, {20, 2}, {21, 2}, {36, 2}, {37, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        window.reset();
        fs::remove(file(tables::layout::kJournal));
        open(manyLines(c.lines));
        choose("ComboBox2", "3");
        const std::vector<pdf_reader::Page> pages = makeList();
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.size(), c.pages);
        QStringList body;
        for (const pdf_reader::Page& p : pages) {
            // The header on every page; no word below the page's edge.
            EXPECT_TRUE(p.lines().contains(kPayableTitle));
            for (const pdf_reader::Word& w : p.words) EXPECT_LE(w.yMax, p.height) << w.text.toStdString();
            body += bodyLines(p);
        }
        ASSERT_EQ(body.size(), c.lines + 3) << body.join('\n').toStdString();
        int64_t gross = 0, net = 0, vat = 0;
        for (int i = 1; i <= c.lines; ++i) {
            EXPECT_TRUE(body[i - 1].startsWith(QStringLiteral("%1 V-%1 ").arg(i))) << body[i - 1].toStdString();
            gross += 1270 * i;
            net += 1000 * i;
            vat += 270 * i;
        }
        EXPECT_EQ(body[c.lines], QStringLiteral("Ö S S Z E S E N %1 %2 %3 0 0 0 0 0 0 0").arg(gross).arg(net).arg(vat));
        EXPECT_EQ(body[c.lines + 1], "Befizetendő Áfa számlaszámra könyvelt tételek : 0");
        EXPECT_EQ(body[c.lines + 2], "Visszaigényelhető Áfa számlaszámra könyvelt tételek : 0");
        // The block is never split: its three text lines share a page.
        const QStringList last = bodyLines(pages.back());
        EXPECT_TRUE(last.size() >= 3 && last.last().startsWith("Visszaigényelhető") && last[last.size() - 3].startsWith("Ö S S"));
    }
}

TEST_F(VatTableScreen, ALineOfPostingZeroStartsANewPage) {
    std::vector<Line> lines = manyLines(3);
    lines.insert(lines.begin() + 2, Line{.name = "Nyitó", .posting = 0, .document = "NY-0"});
    open(lines);
    choose("ComboBox2", "3");
    const std::vector<pdf_reader::Page> pages = makeList();
    ASSERT_EQ(pages.size(), 2u);
    const QStringList first = bodyLines(pages[0]), second = bodyLines(pages[1]);
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[1].startsWith("2 V-2 "));
    ASSERT_GE(second.size(), 2);
    EXPECT_TRUE(second[0].startsWith("0 NY-0 ")) << second[0].toStdString();
    EXPECT_TRUE(second[1].startsWith("3 V-3 "));
}

// 9,224 sales of 999,999,999,999,999 take the gross column's sum beyond 64
// bits at the last of them: the list, drawn as it is read, is refused naming
// that line, and leaves no file behind.
TEST_F(VatTableScreen, ASumBeyond64BitsIsRefusedAndLeavesNoFile) {
    open(std::vector<Line>(9224, Line{.name = "Eladás", .amount = 999'999'999'999'999, .vat = 0}));
    choose("ComboBox1", "Általános számlák");
    choose("ComboBox2", "3");
    choose("ComboBox4", "1");
    choose("ComboBox5", "Befizetendő");
    const QStringList before = QDir(company_->path()).entryList(QDir::Files | QDir::Hidden);
    widget<QPushButton>("Button23")->click();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].text,
              "Túl nagy összeg a napló 9224. sorában (iktatószám: 1) a(z) 911 számlán: a számla egyenlege nem fér el "
              "az összesítésben. Nem íródott semmi; javítsa a tétel összegét.");
    EXPECT_TRUE(viewed.empty());
    EXPECT_EQ(QDir(company_->path()).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(VatTableScreen, ASettingsTableThatCannotBeOpenedDrawsNothing) {
    open(smallJournal());
    ASSERT_TRUE(fs::remove(file(tables::layout::kSettings)));
    const QStringList before = QDir(company_->path()).entryList({"_*.pdf"});
    widget<QPushButton>("Button23")->click();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].kind, Request::Kind::Message);
    EXPECT_TRUE(asked_[0].text.contains("m1adatok")) << asked_[0].text.toStdString();
    EXPECT_TRUE(viewed.empty());
    EXPECT_EQ(QDir(company_->path()).entryList({"_*.pdf"}), before);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
