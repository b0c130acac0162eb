// The report frame: its page geometry, the page-break rule, the temporary
// file, the viewer's start, and documents drawn through it and read back
// with poppler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "offscreen_app.h"
#include "pdf_reader.h"
#include "platform/file_writer.h"
#include "reports/report_frame.h"

namespace {

using reports::Align;
using reports::Orientation;
using reports::PageGeometry;
using reports::ReportFrame;

QGuiApplication& app() { return offscreen_app::app(); }

// ---- geometry -------------------------------------------------------------------------------

struct GeometryCase {
    const char* list;
    Orientation orientation;
    double lineFactor;
    int lineHeight, y0, limit, companyX, companyY, companyStep, ruleLeft, ruleRight, ruleOffset;
    int firstBodyLine;  // in lines below y0
    int rowsPerPage;
};

const GeometryCase kGeometry[] = {
    // The trial balance: body from y0 + 7 lines (206).
    {"trial balance", Orientation::Portrait, 0.018, 15, 101, 797, 30, 25, 15, 6, 589, 6, 7, 40},
    // The ledger card: body from y0 + 8 lines (221): exactly 39 lines.
    {"ledger card", Orientation::Portrait, 0.018, 15, 101, 797, 30, 25, 15, 6, 589, 6, 8, 39},
    // The VAT table: landscape, 0.028; body from 207: 20 lines.
    {"VAT table", Orientation::Landscape, 0.028, 17, 71, 544, 42, 18, 10, 8, 834, 9, 8, 20},
};

TEST(FrameGeometry, PdfPagesByList) {
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(c.list);
        const PageGeometry g = PageGeometry::pdf(c.orientation, c.lineFactor);
        EXPECT_EQ(g.lineHeight, c.lineHeight);
        EXPECT_EQ(g.y0(), c.y0);
        EXPECT_EQ(g.breakLimit(), c.limit);
        EXPECT_EQ(g.companyX(), c.companyX);
        EXPECT_EQ(g.companyY(), c.companyY);
        EXPECT_EQ(g.companyStep(), c.companyStep);
        EXPECT_EQ(g.ruleLeft(), c.ruleLeft);
        EXPECT_EQ(g.ruleRight(), c.ruleRight);
        EXPECT_EQ(g.ruleOffset(), c.ruleOffset);
        EXPECT_EQ(g.rowsPerPage(g.lineY(c.firstBodyLine)), c.rowsPerPage);
        // The first row always opens page 1.
        EXPECT_TRUE(g.rowNeedsNewPage(g.startY()));
    }
}

TEST(FrameGeometry, RoundingIsHalfToEven) {
    // 8.5 and 10.5 are exact halves; the even neighbour wins.
    EXPECT_EQ(reports::roundHalfEven(8.5), 8);
    EXPECT_EQ(reports::roundHalfEven(10.5), 10);
    EXPECT_EQ(reports::roundHalfEven(9.5), 10);
    EXPECT_EQ(reports::roundHalfEven(-0.5), 0);
    // A printer page of 1000 x 1700: y0 = 204, line 31 (30.6), limit 1607.
    const PageGeometry g(1000, 1700, 0.018);
    EXPECT_EQ(g.lineHeight, 31);
    EXPECT_EQ(g.y0(), 204);
    EXPECT_EQ(g.breakLimit(), 1607);
    EXPECT_EQ(g.x(0.0701), 70);  // 70.1
}

TEST(FrameGeometry, BreakRuleAndRoomAtThePageEnd) {
    const PageGeometry g = PageGeometry::pdf(Orientation::Portrait, 0.018);
    struct Case {
        int y;
        bool rowBreaks;  // the page-break test before a row
        bool lineFits;   // a further line of the row still ends on the page
    } cases[] = {
        {782, false, true}, {797, false, true}, {798, true, true}, {827, true, true}, {828, true, false}, {842, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(g.rowNeedsNewPage(c.y), c.rowBreaks);
        EXPECT_EQ(g.fits(c.y), c.lineFits);
    }
    EXPECT_TRUE(g.fits(797, 3));   // to 842 exactly
    EXPECT_FALSE(g.fits(798, 3));
}

// ---- the viewer ---------------------------------------------------------------------------

TEST(Viewer, ZoomByScreenWidthAndFallback) {
    struct Case {
        int width;
        bool installed;
        reports::ViewerStart expected;
    } cases[] = {
        {1250, true, {"AcroRd32.exe", {"/A", "zoom=100", "/f/_12.pdf"}}},
        {1249, true, {"AcroRd32.exe", {"/A", "zoom=80", "/f/_12.pdf"}}},
        {1920, true, {"AcroRd32.exe", {"/A", "zoom=100", "/f/_12.pdf"}}},
        // Not installed: the desktop's application for the file, no options.
        {1250, false, {"", {"/f/_12.pdf"}}},
        {800, false, {"", {"/f/_12.pdf"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(reports::viewerStart("AcroRd32.exe", c.installed, c.width, "/f/_12.pdf"), c.expected);
    }
    EXPECT_EQ(reports::viewerOptions(1250), "/A zoom=100 ");
    EXPECT_EQ(reports::viewerOptions(1249), "/A zoom=80 ");
}

TEST(Viewer, NotStartedOnAMissingFile) {
    int starts = 0;
    reports::setViewerStarter([&](const reports::ViewerStart&) {
        ++starts;
        return true;
    });
    QTemporaryDir dir;
    EXPECT_FALSE(reports::openInViewer("/bin/true", dir.filePath("_1.pdf"), 1300));
    EXPECT_EQ(starts, 0);
    QFile f(dir.filePath("_1.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    reports::ViewerStart seen;
    reports::setViewerStarter([&](const reports::ViewerStart& s) {
        seen = s;
        return true;
    });
    EXPECT_TRUE(reports::openInViewer("/bin/true", f.fileName(), 1300));
    EXPECT_EQ(seen, (reports::ViewerStart{"/bin/true", {"/A", "zoom=100", f.fileName()}}));
    EXPECT_TRUE(reports::openInViewer("no-such-viewer.exe", f.fileName(), 1300));
    EXPECT_EQ(seen, (reports::ViewerStart{"", {f.fileName()}}));
    reports::setViewerStarter({});
}

// ---- the temporary file -------------------------------------------------------------------

TEST(TemporaryPdf, TakenNamesAreSkippedAndNeverOverwritten) {
    QTemporaryDir dir;
    QFile taken(dir.filePath("_4711.pdf"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("an earlier list");
    taken.close();
    const quint32 numbers[] = {4711, 4711, 42};
    size_t next = 0;
    QString error;
    const QString path = reports::createTemporaryPdf(dir.path(), &error, [&] { return numbers[next++]; });
    EXPECT_EQ(path, dir.filePath("_42.pdf"));
    EXPECT_EQ(next, 3u);
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "an earlier list");
    // Random names: "_", digits, ".pdf".
    const QString random = reports::createTemporaryPdf(dir.path(), &error);
    EXPECT_TRUE(QRegularExpression("^_[0-9]{1,8}\\.pdf$").match(QFileInfo(random).fileName()).hasMatch()) << random.toStdString();
}

TEST(TemporaryPdf, AFolderThatTakesNoFileIsReported) {
    QString error;
    EXPECT_TRUE(reports::createTemporaryPdf("/nonexistent-folder/reports", &error, [] { return 1u; }).isEmpty());
    EXPECT_TRUE(error.contains("/nonexistent-folder/reports/_1.pdf")) << error.toStdString();
}

// ---- documents drawn through the frame --------------------------------------------------------

// A list of `rows` rows "row N" with the trial balance's header layout; row
// texts in `zeroRows` start a new page (the "0" row rule); after the row
// named `blockAfter` a closing block of `blockLines` lines is drawn as the
// lists do it, each line making sure of its room.
struct TestList {
    int rows = 0;
    QStringList zeroRows;
    QString blockAfter;
    int blockLines = 0;
    Orientation orientation = Orientation::Portrait;
    double lineFactor = 0.018;
    int firstBodyLine = 7;
};

QString drawList(const QString& path, const TestList& list) {
    ReportFrame frame({"Próba lista", list.orientation, list.lineFactor, 8});
    QString error;
    if (!frame.beginPdf(path, &error)) return error;
    const PageGeometry& g = frame.geometry();
    frame.setPageHeader([&](ReportFrame& f) {
        f.companyBlock({"Árvíztűrő Tükörfúrógép Kft.", "1234 Győr", "Ősz utca 1.", "12345678-2-08"}, g.companyY(), g.companyX());
        f.dateAndPageLines("2025.06.30.");
        f.title("Próba lista");
        f.setBodyFont();
        f.rule(g.lineY(4));
        f.y = g.lineY(list.firstBodyLine);
    });
    for (int i = 1; i <= list.rows; ++i) {
        const QString text = QStringLiteral("row%1").arg(i);
        frame.beforeRow(list.zeroRows.contains(text));
        frame.text(g.x(0.07), frame.y, text);
        frame.text(g.x(0.9), frame.y, QString::number(i * 100), Align::Right);
        frame.down();
        if (text == list.blockAfter)
            for (int k = 1; k <= list.blockLines; ++k) {
                frame.ensureRoom();
                frame.text(g.x(0.07), frame.y, QStringLiteral("block%1").arg(k));
                frame.down();
            }
    }
    return frame.finish(&error) ? QString() : error;
}

// On which page (from 1) each text stands; 0 when missing.
int pageOf(const std::vector<pdf_reader::Page>& pages, const QString& text) {
    for (size_t p = 0; p < pages.size(); ++p)
        for (const auto& w : pages[p].words)
            if (w.text == text) return static_cast<int>(p) + 1;
    return 0;
}

class FramePdf : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(name); }
};

TEST_F(FramePdf, RowsPerPageAndTheirPlaces) {
    struct Case {
        Orientation orientation;
        double lineFactor;
        int firstBodyLine;
        int perPage;
        int firstTop;  // where the body's first row stands
    } cases[] = {
        {Orientation::Portrait, 0.018, 7, 40, 206},
        {Orientation::Portrait, 0.018, 8, 39, 221},
        {Orientation::Landscape, 0.028, 8, 20, 207},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perPage);
        const QString file = path("rows.pdf");
        TestList list;
        list.rows = 2 * c.perPage + 1;
        list.orientation = c.orientation;
        list.lineFactor = c.lineFactor;
        list.firstBodyLine = c.firstBodyLine;
        ASSERT_EQ(drawList(file, list), QString());
        const auto pages = pdf_reader::read(file);
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_EQ(pageOf(pages, QStringLiteral("row%1").arg(c.perPage)), 1);
        EXPECT_EQ(pageOf(pages, QStringLiteral("row%1").arg(c.perPage + 1)), 2);
        EXPECT_EQ(pageOf(pages, QStringLiteral("row%1").arg(2 * c.perPage + 1)), 3);
        // Text is placed with its top on the line.
        EXPECT_NEAR(pages[1].topOf(QStringLiteral("row%1").arg(c.perPage + 1)), c.firstTop, 1.5);
        const int lh = PageGeometry::pdf(c.orientation, c.lineFactor).lineHeight;
        EXPECT_NEAR(pages[1].topOf(QStringLiteral("row%1").arg(c.perPage + 2)), c.firstTop + lh, 1.5);
        for (const QString& size : pdf_reader::pageSizes(file)) EXPECT_TRUE(size.contains("(A4)")) << size.toStdString();
        EXPECT_EQ(pages[0].width > pages[0].height, c.orientation == Orientation::Landscape);
    }
}

TEST_F(FramePdf, AClosingBlockNearThePageEndGoesOnTheNextPage) {
    // Row 40 passes the test at 791 (the last row that does); its block of
    // five lines would reach 791 + 6 x 15 = 881, below the page of 842.
    struct Case {
        QString after;
        int blockLines;
        int pageOfLast;  // the block's last line
    } cases[] = {
        {"row40", 5, 2},  // 806, 821, 836 do not fit: block1 and block2 stay, then a new page
        {"row40", 2, 1},  // 806 and 821: both end on the page (by 836)
        {"row38", 3, 1},  // 776, 791, 806: a layout that fitted stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.toStdString() + " " + std::to_string(c.blockLines));
        const QString file = path("block.pdf");
        TestList list;
        list.rows = 45;
        list.blockAfter = c.after;
        list.blockLines = c.blockLines;
        ASSERT_EQ(drawList(file, list), QString());
        const auto pages = pdf_reader::read(file);
        ASSERT_GE(pages.size(), 2u);
        for (size_t p = 0; p < pages.size(); ++p)
            for (const auto& w : pages[p].words)
                EXPECT_LE(w.yMax, pages[p].height) << w.text.toStdString() << " on page " << p + 1;
        for (int k = 1; k <= c.blockLines; ++k)
            EXPECT_NE(pageOf(pages, QStringLiteral("block%1").arg(k)), 0) << k;
        EXPECT_EQ(pageOf(pages, QStringLiteral("block%1").arg(c.blockLines)), c.pageOfLast);
        EXPECT_EQ(pageOf(pages, "row45"), 2);
    }
    // Where the block breaks, its first line after the break stands on the
    // new page's first body line.
    const QString file = path("block.pdf");
    TestList list;
    list.rows = 45;
    list.blockAfter = "row40";
    list.blockLines = 5;
    ASSERT_EQ(drawList(file, list), QString());
    const auto pages = pdf_reader::read(file);
    EXPECT_EQ(pageOf(pages, "block2"), 1);
    EXPECT_EQ(pageOf(pages, "block3"), 2);
    EXPECT_NEAR(pages[1].topOf("block3"), 206, 1.5);
}

TEST_F(FramePdf, AZeroRowStartsANewPageEvenOnANearlyEmptyPage) {
    const QString file = path("zero.pdf");
    TestList list;
    list.rows = 5;
    list.zeroRows = {"row1", "row2", "row5"};
    ASSERT_EQ(drawList(file, list), QString());
    const auto pages = pdf_reader::read(file);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pageOf(pages, "row1"), 1);
    EXPECT_EQ(pageOf(pages, "row2"), 2);
    EXPECT_EQ(pageOf(pages, "row4"), 2);
    EXPECT_EQ(pageOf(pages, "row5"), 3);
    // The header on every page, with its page number.
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QStringList lines = pages[static_cast<size_t>(p)].lines();
        EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("Oldal : %1").arg(p + 1))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("Próba lista"));
    }
}

TEST_F(FramePdf, HungarianTextIsRealTextInAnEmbeddedFont) {
    const QString file = path("letters.pdf");
    TestList list;
    list.rows = 1;
    ASSERT_EQ(drawList(file, list), QString());
    const auto pages = pdf_reader::read(file);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList lines = pages[0].lines();
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("Árvíztűrő Tükörfúrógép Kft.")) << all.toStdString();
    EXPECT_TRUE(all.contains("Ősz utca 1.")) << all.toStdString();
    EXPECT_TRUE(all.contains("Dátum:2025.06.30.")) << all.toStdString();
    // The company block: four lines 15 apart from (30, 25).
    EXPECT_NEAR(pages[0].topOf("Árvíztűrő"), 25, 1.5);
    EXPECT_NEAR(pages[0].topOf("1234"), 40, 1.5);
    EXPECT_NEAR(pages[0].topOf("12345678-2-08"), 70, 1.5);
    for (const auto& w : pages[0].words) {
        if (w.text == "Árvíztűrő") {
            EXPECT_NEAR(w.xMin, 30, 1.5);
        }
    }
    // The title is centred on the page (W / 2 = 297.5).
    double left = -1, right = -1;
    for (const auto& w : pages[0].words) {
        if (w.text == "Próba" && w.yMin < 110) left = w.xMin;
        if (w.text == "lista" && w.yMin < 110) right = w.xMax;
    }
    EXPECT_NEAR((left + right) / 2, 297.5, 2);
    const QStringList fonts = pdf_reader::fonts(file);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts) {
        EXPECT_TRUE(f.contains("LiberationSans") || f.contains("Arial")) << f.toStdString();
        // Embedded (whole or a subset), with a ToUnicode map: the text can be extracted.
        EXPECT_TRUE(f.contains(QRegularExpression(" yes +(yes|no) +yes "))) << f.toStdString();
    }
}

TEST_F(FramePdf, ASaveThatFailsIsReportedAndLeavesNoFile) {
    // Writes beyond 2000 bytes fail (the limit is this process's own and is
    // put back at once).
    const QString file = path("_77.pdf");
    QFile(file).open(QIODevice::WriteOnly);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TestList list;
    list.rows = 200;
    const QString error = drawList(file, list);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(error.contains("nem menthető")) << error.toStdString();
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QDir(dir_.path()).entryList({"_77.pdf*"}, QDir::Files), QStringList());
}

TEST_F(FramePdf, FinishedPagesGoToTheFileWhileTheListIsDrawn) {
    // A long list holds no document in memory: the pages drawn so far are in
    // the new file beside the reserved name before the list ends; the name
    // gets the file only at the end, whole.
    const QString file = path("_79.pdf");
    QFile(file).open(QIODevice::WriteOnly);
    ReportFrame frame({"Próba", Orientation::Portrait, 0.018, 8});
    QString error;
    ASSERT_TRUE(frame.beginPdf(file, &error)) << error.toStdString();
    qsizetype pagesAtPage100 = -1;
    int i = 0;
    while (frame.page() <= 200) {
        ++i;
        frame.beforeRow();
        if (frame.page() == 100 && pagesAtPage100 < 0) {
            pagesAtPage100 = 0;
            for (const QFileInfo& f : QDir(dir_.path()).entryInfoList({"_79.pdf.*"}, QDir::Files)) {
                QFile written(f.filePath());
                if (written.open(QIODevice::ReadOnly)) pagesAtPage100 += written.readAll().count("/Type /Page ");
            }
            EXPECT_EQ(QFileInfo(file).size(), 0) << "the reserved name stays empty until the end";
        }
        frame.text(40, frame.y, QStringLiteral("sor %1").arg(i));
        frame.down();
    }
    EXPECT_GE(pagesAtPage100, 50) << "most of the first 99 pages are written";
    ASSERT_TRUE(frame.finish(&error)) << error.toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList({"_79.pdf.*"}, QDir::Files), QStringList()) << "no new file left beside it";
    const auto pages = pdf_reader::read(file);
    ASSERT_EQ(pages.size(), size_t(201));
    EXPECT_EQ(pages[0].lines().first(), "sor 1");
    EXPECT_EQ(pages[200].lines(), QStringList{QString("sor %1").arg(i)});
}

TEST_F(FramePdf, TextsStandWhereQtsOwnPdfWriterPutsThem) {
    // The frame writes its PDF itself, numbers and dates from the font's
    // glyphs without shaping each text again and other texts as they were
    // shaped the first time; every glyph must land where Qt's own PDF
    // writer puts the text drawn by a painter: kerned pairs ("11", "AV"),
    // accented letters, ligatures, a line separator (drawn as one line,
    // never cut there), an underlined font and the three alignments included.
    const QStringList numbers = {"0",    "11",  "-1", "111",         "1234567890", "-9876543210", "7411",
                                 "101",  "-0",  "2026.11.01.", "1.1", "-.5",        "5",           "T",
                                 "Nyitó egyenleg", "Árvíztűrő tükörfúrógép", "AV Wa To", "SZ-2026/17", "fi ffl",
                                 "ő ű € ÷", QString("sor") + QChar::LineSeparator + "vég"};
    struct Font {
        double size;
        bool bold, underline;
    };
    const Font fonts[] = {{6, false, false}, {6, true, false}, {8, false, false}, {10, true, false},
                          {14, true, false}, {4, false, false}, {8, false, true}};
    const std::pair<int, Align> places[] = {{60, Align::Left}, {300, Align::Right}, {420, Align::Center}};
    const QString byFrame = path("_80.pdf"), byQt = path("_81.pdf");
    QFile(byFrame).open(QIODevice::WriteOnly);
    {
        ReportFrame frame({"Számok", Orientation::Portrait, 0.018, 6});
        QString error;
        ASSERT_TRUE(frame.beginPdf(byFrame, &error)) << error.toStdString();
        for (const Font& font : fonts) {
            frame.newPage();  // a page for each font
            int y = 40;
            frame.setStyle(font.bold, false, font.underline);
            frame.setFontSize(font.size);
            for (const QString& n : numbers) {
                for (const auto& [x, align] : places) frame.text(x, y, n, align);
                y += 12;
            }
        }
        ASSERT_TRUE(frame.finish(&error)) << error.toStdString();
    }
    {
        QPdfWriter writer(byQt);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p(&writer);
        bool first = true;
        for (const Font& font : fonts) {
            if (!first) writer.newPage();
            first = false;
            QFont f(QStringLiteral("Arial"));
            f.setStyleHint(QFont::SansSerif);
            f.setPointSizeF(font.size);
            f.setBold(font.bold);
            f.setUnderline(font.underline);
            p.setFont(f);
            const QFontMetricsF m(p.font(), p.device());
            int y = 40;
            for (const QString& n : numbers) {
                for (const auto& [x, align] : places) {
                    const double width = m.horizontalAdvance(n);
                    const double left = align == Align::Right ? x - width : align == Align::Center ? x - width / 2 : x;
                    p.drawText(QPointF(left, y + m.ascent()), n);
                }
                y += 12;
            }
        }
    }
    auto a = pdf_reader::read(byFrame), b = pdf_reader::read(byQt);
    for (auto* pages : {&a, &b})
        for (auto& page : *pages)
            std::sort(page.words.begin(), page.words.end(), [](const auto& x, const auto& y) {
                return std::tie(x.yMin, x.xMin) < std::tie(y.yMin, y.xMin);
            });
    ASSERT_EQ(a.size(), std::size(fonts));
    ASSERT_EQ(b.size(), std::size(fonts));
    for (size_t p = 0; p < a.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(a[p].width, b[p].width, 0.01);
        EXPECT_NEAR(a[p].height, b[p].height, 0.01);
        ASSERT_EQ(a[p].words.size(), b[p].words.size());
        EXPECT_EQ(a[p].words.size(), static_cast<size_t>(numbers.join(' ').split(' ').size()) * 3);
        for (size_t i = 0; i < a[p].words.size(); ++i) {
            const auto& x = a[p].words[i];
            const auto& y = b[p].words[i];
            EXPECT_EQ(x.text, y.text);
            EXPECT_NEAR(x.xMin, y.xMin, 0.01) << y.text.toStdString();
            // A word's end is its last glyph's advance: the shaped one here,
            // the font's design width in Qt's writer; they differ by less
            // than a hundredth of a millimetre.
            EXPECT_NEAR(x.xMax, y.xMax, 0.03) << y.text.toStdString();
            EXPECT_NEAR(x.yMin, y.yMin, 0.01) << y.text.toStdString();
            EXPECT_NEAR(x.yMax, y.yMax, 0.01) << y.text.toStdString();
        }
    }
}

TEST_F(FramePdf, AFailedWriteOfTheDocumentIsReportedAndLeavesNoFile) {
    // A disk that fails while the pages are written, at their sync or at the
    // rename: finish() says so, and neither the reserved name nor the new
    // file beside it stays.
    using platform::write_faults::Step;
    for (const Step step : {Step::Write, Step::Sync, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        const QString file = path("_77.pdf");
        QFile(file).open(QIODevice::WriteOnly);
        ReportFrame frame({"Próba", Orientation::Portrait, 0.018, 8});
        QString error;
        platform::write_faults::inject(step, ENOSPC);
        ASSERT_TRUE(frame.beginPdf(file, &error)) << error.toStdString();
        for (int i = 0; frame.page() <= 30; ++i) {
            frame.beforeRow();
            frame.text(40, frame.y, QStringLiteral("sor %1").arg(i));
            frame.down();
        }
        error.clear();
        EXPECT_FALSE(frame.finish(&error));
        platform::write_faults::clear();
        EXPECT_TRUE(error.startsWith("A PDF fájl nem menthető: ")) << error.toStdString();
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(QDir(dir_.path()).entryList({"_77.pdf*"}, QDir::Files), QStringList());
    }
}

TEST_F(FramePdf, AnAbandonedDocumentLeavesNoFile) {
    const QString file = path("_78.pdf");
    QFile(file).open(QIODevice::WriteOnly);
    {
        ReportFrame frame({"Próba", Orientation::Portrait, 0.018, 8});
        QString error;
        ASSERT_TRUE(frame.beginPdf(file, &error));
        frame.beforeRow();
        frame.text(40, frame.y, "félbehagyva");
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QDir(dir_.path()).entryList({"_78.pdf*"}, QDir::Files), QStringList());
}

}  // namespace
