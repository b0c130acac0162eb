// The report frame: what every list of the program shares when it draws its
// rows on the printer or into a PDF document.
//
// One code path for both targets: a QPainter on a QPrinter (the chosen
// printer), or the program's own PDF writer (platform/pdf_document.h: A4,
// one unit is one point), which the frame gives the texts as Qt shapes them
// for a 72-dpi device.  Every position is a fraction of the page's width W or height H,
// rounded half to even.  A list supplies its page header (drawn on every new
// page; it sets y to the first body line) and draws its rows:
//
//     reports::ReportFrame frame({"Főkönyvi kivonat", Orientation::Portrait, 0.018, 8});
//     frame.beginPdf(path, &error);               // or beginPrinter(name, &error)
//     frame.setPageHeader([&](ReportFrame& f) { ...; f.y = f.geometry().lineY(7); });
//     for (row : rows) {
//         frame.beforeRow(row is a "0" row);      // the page-break rule
//         frame.ensureRoom();                     // before every further line of the row
//         frame.text(x, frame.y, cell);  frame.down();
//     }
//     frame.finish(&error);
//
// beginReport() and finishReport() (below, over the Workspace) add the
// temporary PDF file, the error boxes and the viewer.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/programs.h"

class Workspace;

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;
namespace platform::pdf {
class Document;
}
class QFontMetricsF;

namespace reports {

// Round to the nearest whole number, exact halves to the even one.
int roundHalfEven(double value);

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Right, Center };

// The geometry of a page as the lists compute it.
struct PageGeometry {
    PageGeometry(int pageWidth, int pageHeight, double lineFactor);
    // The PDF page: A4 in points, 595 x 842 (portrait) or 842 x 595.
    static PageGeometry pdf(Orientation orientation, double lineFactor);

    int width;       // W
    int height;      // H
    int lineHeight;  // Round(H x lineFactor)

    int x(double fraction) const { return roundHalfEven(width * fraction); }
    int y0() const { return roundHalfEven(height * 0.12); }  // the title's line
    int lineY(int lines) const { return y0() + lines * lineHeight; }  // y0 + n lines
    // A y below the page: the first row always opens page 1.
    int startY() const { return roundHalfEven(height + lineHeight); }
    // A row drawn at a y beyond this starts a new page first.
    int breakLimit() const { return roundHalfEven(height - 3.0 * lineHeight); }
    bool rowNeedsNewPage(int y) const { return y > breakLimit(); }
    // Whether `lines` lines from y still end on the page.
    bool fits(int y, int lines = 1) const { return y + lines * lineHeight <= height; }
    // Rows of one line that a page takes when its body starts at firstBodyY.
    int rowsPerPage(int firstBodyY) const;

    // Rules: a line from ruleLeft to ruleRight, ruleOffset below the text line
    // (a fraction of the width, not of the height).
    int ruleLeft() const { return x(0.01); }
    int ruleRight() const { return x(0.99); }
    int ruleOffset() const { return x(0.0101); }
    // The company block: its corner and its line step.
    int companyX() const { return x(0.05); }
    int companyY() const { return roundHalfEven(height * 0.03); }
    int companyStep() const { return roundHalfEven(height / 57.0); }
};

// What differs between the lists in the frame.
struct ListSettings {
    QString jobName;  // the print job's and the PDF's title
    Orientation orientation = Orientation::Portrait;
    double lineFactor = 0.018;
    int bodySize = 8;
};

class ReportFrame {
public:
    explicit ReportFrame(ListSettings settings);
    ~ReportFrame();  // a document that was not finished is abandoned
    ReportFrame(const ReportFrame&) = delete;
    ReportFrame& operator=(const ReportFrame&) = delete;

    // Starts the document; false with a message in *error when it cannot.
    // An empty printer name is the system's default printer.
    bool beginPrinter(const QString& printerName, QString* error);
    // Draws into the existing file at path (it is overwritten).
    bool beginPdf(const QString& path, QString* error);

    bool toPrinter() const { return toPrinter_; }
    QString pdfPath() const { return pdfPath_; }
    const PageGeometry& geometry() const { return geometry_; }
    const ListSettings& settings() const { return settings_; }
    int lineHeight() const { return geometry_.lineHeight; }

    // Drawn at the top of every new page; it draws the page header and sets y
    // to the list's first body line.  May be replaced between pages (a
    // summary page with a header of its own).
    void setPageHeader(std::function<void(ReportFrame&)> header) { header_ = std::move(header); }

    // The current vertical position; below the page until the first row.
    int y = 0;
    // The number of the current page (0 before the first).
    int page() const { return pages_; }

    // The page-break rule, before each row: a new page when y is past the
    // limit, or when forced (the lists' "0" row rule).
    void beforeRow(bool forceNewPage = false);
    // Before every further line that a row, a group or a closing block draws:
    // a new page first when `lines` lines from y would not end on this page.
    // The frame never draws a line below the page.
    void ensureRoom(int lines = 1);
    // Starts a new page (the first one when none is open) and draws the header.
    void newPage();
    void down(int lines = 1) { y += lines * geometry_.lineHeight; }

    // Fonts: the typeface is "Arial" (metric-compatible Liberation Sans on
    // Linux), which carries every Hungarian letter.
    void setFontSize(double points);
    void setStyle(bool bold, bool italic = false, bool underline = false);
    void setBodyFont();  // normal style at the list's body size
    // Text with its top at y, left-aligned at x, right-aligned or centred on x.
    void text(int x, int y, const QString& text, Align align = Align::Left);
    // A rule for the text line at v.
    void rule(int v);
    // A straight line (the default pen: black, one unit wide).
    void line(int x1, int y1, int x2, int y2);

    // Parts of the page header.
    // The company block: the lines at size 10, in the style the page holds,
    // one companyStep apart, from (x, y).
    void companyBlock(const QStringList& lines, int y, int x);
    // "Dátum:" and "Oldal  :  " with the page number at Round(W x 0.8), five
    // and four lines above y0, size 10.
    void dateAndPageLines(const QString& date);
    // The title: bold, size 14, centred on the page at y0.
    void title(const QString& text);

    // Ends the print job or writes the PDF; false with a message in *error
    // when it failed (a PDF that could not be written is removed).
    bool finish(QString* error);
    // Ends the document without using it: the print job is cancelled, the PDF removed.
    void abandon();

private:
    void resetFont();
    void applyFont();

    // What the frame keeps of one font, so that a text is not shaped again
    // at every cell: the glyph and advance of each Latin character and the
    // kerning of each pair of them, learnt from the shaping of the character
    // and of the pair when first met (a text of such characters is drawn as
    // those glyphs at the places its shaped text would put them), and the
    // other texts met so far as they were shaped.
    static constexpr char16_t kComposedCharacters = 0x250;  // Basic Latin to Latin Extended-B
    static constexpr char16_t kDensePairs = 0x180;          // Basic Latin to Latin Extended-A
    static constexpr size_t kShapedTexts = 2048;            // in each generation of a font's texts
    struct ShapedText {
        // Met once so far; shaped, set in the one font; always drawn as text.
        enum class State { SeenOnce, OneRun, AsText };
        State state = State::SeenOnce;
        QGlyphRun run;
        double width = 0;
    };
    struct Character {
        enum class State : uint8_t { Unknown, OneGlyph, Otherwise };
        State state = State::Unknown;
        quint32 glyph = 0;
        double advance = 0;
    };
    struct FontGlyphs {
        QRawFont font;
        std::array<Character, kComposedCharacters> characters{};
        // Added to the first one's advance in a pair; NaN when the pair is
        // set otherwise (a ligature, a mark), infinity while not yet known.
        // The pairs below kDensePairs in a table, a row for each first
        // character made at its first pair; the others by a << 16 | b.
        std::vector<std::unique_ptr<float[]>> pairs;
        std::unordered_map<uint32_t, double> kerning;
        std::unordered_map<QString, ShapedText> shaped, older;  // the newer and the older generation
    };
    // Draw s through the current font's glyphs; false when they cannot.
    bool drawComposed(double x, int top, const QString& s, Align align);
    const Character& character(char16_t c);
    double kerning(char16_t a, char16_t b);
    QList<QGlyphRun> shapedAlone(const QString& s) const;
    bool drawShaped(double x, int top, const QString& s, Align align);
    void drawRun(QPointF origin, const QGlyphRun& run);
    // Any text, shaped here and drawn on one line (the PDF's way of the
    // painter's drawText).
    void drawLaidOut(double left, int top, const QString& s);
    // The device the fonts are measured on: the printer, or 72 dpi for the PDF.
    QPaintDevice* measuringDevice() const;

    ListSettings settings_;
    PageGeometry geometry_;
    bool toPrinter_ = false;
    QString pdfPath_;
    class PdfFile;
    std::unique_ptr<PdfFile> file_;  // the new PDF beside pdfPath_, written page by page
    std::unique_ptr<platform::pdf::Document> pdf_;  // the PDF's pages, into file_
    std::unique_ptr<QPaintDevice> points_;          // 72 dpi, where the PDF's texts are shaped
    std::unique_ptr<QPagedPaintDevice> device_;     // the printer
    std::unique_ptr<QPainter> painter_;             // on the printer
    QFont font_;                                    // the current font, resolved for the device
    std::shared_ptr<QFontMetricsF> metrics_;  // of the current font
    double ascent_ = 0;
    std::unordered_map<QString, FontGlyphs> fonts_;  // by QFont::key()
    FontGlyphs* glyphs_ = nullptr;  // of the current font; none when it draws lines with its text
    // The PDF's fonts made so far, by size, bold, italic and underline.
    struct Applied {
        QFont font;
        std::shared_ptr<QFontMetricsF> metrics;
        FontGlyphs* glyphs = nullptr;
    };
    std::map<std::tuple<double, bool, bool, bool>, Applied> applied_;
    QList<quint32> composedGlyphs_;
    QList<QPointF> composedPositions_;
    std::function<void(ReportFrame&)> header_;
    int pages_ = 0;
    bool open_ = false;
    double fontSize_ = 10;
    bool bold_ = false, italic_ = false, underline_ = false;
};

// Sends every printer document into this PDF file instead, through the
// printer's own path (a QPrinter with PDF output, at the printer's
// resolution); an empty path restores the printer.  The lists that only
// print are checked this way.
void setPrinterOutputFile(const QString& path);

// ---- the temporary PDF file and the viewer ---------------------------------

// Creates a new empty file "_<number>.pdf" in folder, never one that exists
// (exclusive creation; another number is drawn while the name is taken).
// Returns its path, or an empty text with a message in *error.  draw gives
// the numbers (0 to 99 999 998); random by default.
QString createTemporaryPdf(const QString& folder, QString* error, const std::function<quint32()>& draw = {});

// The viewer's start lives with the other program starts (platform/programs.h).
using platform::programs::openInViewer;
using platform::programs::setViewerStarter;
using platform::programs::viewerOptions;
using platform::programs::viewerStart;
using platform::programs::ViewerStart;
using platform::programs::ViewerStarter;

// ---- a list of the open company --------------------------------------------
// What every list draws with: the company's block, the temporary file in
// current_folder, the printer the user chose, and the viewer.  The error
// boxes have the main window as their parent.

// The company block's lines (company_data 1, 2, 3 and 7).
QStringList companyBlockLines(const Workspace& ws);
// The company block with its corner at (x, y).
void Cegnev(const Workspace& ws, ReportFrame& canvas, int y, int x);
// A new empty file "_<number>.pdf" in current_folder that no other list
// holds; empty (and reported) when none can be made.
QString tmpfilenev(Workspace& ws);
// A document on current_printer, or in a new temporary PDF; nullptr when
// it could not be started (the reason is shown).
std::unique_ptr<ReportFrame> beginReport(Workspace& ws, const ListSettings& settings, bool toPrinter);
// Ends the document and opens a PDF in pdf_viewer (its path kept in
// last_pdf_file); false when it failed (shown, and no viewer is started).
bool finishReport(Workspace& ws, ReportFrame& frame);
// Today in the user's short date format, for the lists' date line.
QString reportDate();

}  // namespace reports
