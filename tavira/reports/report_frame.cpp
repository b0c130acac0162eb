// The report frame (see report_frame.h) and its glue on the main window:
// the company block, the temporary PDF file, the start and the end of a
// document with its error boxes, and the viewer.
#include "reports/report_frame.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QScreen>
#include <cmath>

#include "platform/dialogs.h"
#include "platform/file_writer.h"
#include "platform/programs.h"
#include "platform/registry.h"
#include "tavira1.h"

namespace reports {

int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// ---- geometry -----------------------------------------------------------------------

PageGeometry::PageGeometry(int pageWidth, int pageHeight, double lineFactor)
    : width(pageWidth), height(pageHeight), lineHeight(roundHalfEven(pageHeight * lineFactor)) {}

PageGeometry PageGeometry::pdf(Orientation orientation, double lineFactor) {
    return orientation == Orientation::Portrait ? PageGeometry(595, 842, lineFactor) : PageGeometry(842, 595, lineFactor);
}

int PageGeometry::rowsPerPage(int firstBodyY) const {
    if (lineHeight <= 0 || firstBodyY > breakLimit()) return 0;
    return (breakLimit() - firstBodyY) / lineHeight + 1;
}

// ---- the PDF file ---------------------------------------------------------------------

// The device the PDF writer writes to: the checked piece-by-piece writer of
// the new file, fed in pieces of a useful size.  The first failure is kept
// and the writes after it are refused.
class ReportFrame::PdfFile : public QIODevice {
public:
    explicit PdfFile(const QString& path) : file_(path.toStdString()) { open(QIODevice::WriteOnly); }

    // Puts the whole file in place; the reason when it failed, else empty.
    QString commit() {
        try {
            if (failure_.isEmpty()) {
                flushPending();
                if (written_ == 0) return QStringLiteral("üres dokumentum");
                file_.commit();
            }
        } catch (const platform::WriteError& e) {
            failure_ = QString::fromStdString(e.what());
        }
        return failure_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (!failure_.isEmpty()) return -1;
        pending_.append(data, static_cast<size_t>(length));
        written_ += length;
        try {
            if (pending_.size() >= kPiece) flushPending();
        } catch (const platform::WriteError& e) {
            failure_ = QString::fromStdString(e.what());
            return -1;
        }
        return length;
    }

private:
    static constexpr size_t kPiece = 1 << 16;
    void flushPending() {
        file_.write(pending_);
        pending_.clear();
    }
    platform::FileReplacement file_;
    std::string pending_;
    qint64 written_ = 0;
    QString failure_;
};

// ---- the frame ------------------------------------------------------------------------

ReportFrame::ReportFrame(ListSettings settings)
    : settings_(std::move(settings)), geometry_(PageGeometry::pdf(settings_.orientation, settings_.lineFactor)) {}

ReportFrame::~ReportFrame() { abandon(); }

QPainter& ReportFrame::painter() { return *painter_; }

namespace {
QString& printerOutputFile() {
    static QString path;
    return path;
}
}  // namespace

void setPrinterOutputFile(const QString& path) { printerOutputFile() = path; }

bool ReportFrame::beginPrinter(const QString& printerName, QString* error) {
    abandon();
    toPrinter_ = true;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printerOutputFile().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printerOutputFile());
    } else if (!printerName.isEmpty()) {
        printer->setPrinterName(printerName);
    }
    printer->setDocName(settings_.jobName);
    printer->setPageOrientation(settings_.orientation == Orientation::Portrait ? QPageLayout::Portrait
                                                                               : QPageLayout::Landscape);
    painter_ = std::make_unique<QPainter>();
    if (!printer->isValid() || !painter_->begin(printer.get())) {
        painter_.reset();
        if (error)
            *error = QStringLiteral("A nyomtató nem érhető el: ") +
                     (printerName.isEmpty() ? QStringLiteral("alapértelmezett nyomtató") : printerName);
        return false;
    }
    // W and H: the printable area in device pixels.
    geometry_ = PageGeometry(printer->width(), printer->height(), settings_.lineFactor);
    device_ = std::move(printer);
    open_ = true;
    pages_ = 0;
    y = geometry_.startY();
    resetFont();
    return true;
}

bool ReportFrame::beginPdf(const QString& path, QString* error) {
    abandon();
    toPrinter_ = false;
    pdfPath_ = path;
    // Each finished page goes to the new file as the writer ends it, so that
    // a long list never holds its document in memory; the file takes the
    // reserved name only when finish() has it whole.
    try {
        file_ = std::make_unique<PdfFile>(path);
    } catch (const platform::WriteError& e) {
        if (error) *error = QStringLiteral("A PDF dokumentum nem készíthető: ") + path + " (" + QString::fromStdString(e.what()) + ")";
        return false;
    }
    auto writer = std::make_unique<QPdfWriter>(file_.get());
    writer->setResolution(72);  // one unit is one point
    writer->setCreator(QStringLiteral("tavira"));
    writer->setTitle(settings_.jobName);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      settings_.orientation == Orientation::Portrait ? QPageLayout::Portrait
                                                                                     : QPageLayout::Landscape,
                                      QMarginsF(0, 0, 0, 0)));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer.get())) {
        painter_.reset();
        writer.reset();
        file_.reset();
        if (error) *error = QStringLiteral("A PDF dokumentum nem készíthető: ") + path;
        return false;
    }
    geometry_ = PageGeometry::pdf(settings_.orientation, settings_.lineFactor);
    device_ = std::move(writer);
    open_ = true;
    pages_ = 0;
    y = geometry_.startY();
    resetFont();
    return true;
}

void ReportFrame::beforeRow(bool forceNewPage) {
    if (forceNewPage || pages_ == 0 || geometry_.rowNeedsNewPage(y)) newPage();
}

void ReportFrame::ensureRoom(int lines) {
    if (pages_ == 0 || !geometry_.fits(y, lines)) newPage();
}

void ReportFrame::newPage() {
    if (!open_) return;
    if (pages_ > 0) device_->newPage();
    ++pages_;
    // Every page starts with the frame's default font.
    resetFont();
    y = geometry_.y0();
    if (header_) header_(*this);
}

void ReportFrame::resetFont() {
    fontSize_ = 10;
    bold_ = italic_ = underline_ = false;
    applyFont();
}

void ReportFrame::applyFont() {
    if (!painter_) return;
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(fontSize_);
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    painter_->setFont(f);
    // The metrics of the font just set, for every text until the next change.
    metrics_ = std::make_unique<QFontMetricsF>(painter_->font(), painter_->device());
    ascent_ = metrics_->ascent();
    const QFont& set = painter_->font();
    if (set.underline() || set.strikeOut() || set.overline()) {
        glyphs_ = nullptr;  // lines through or under the text are drawn with the text
        return;
    }
    auto [at, added] = fonts_.try_emplace(set.key());
    if (added) at->second = FontGlyphs::of(set, *metrics_);
    glyphs_ = &at->second;
}

namespace {
constexpr QLatin1StringView kNumberCharacters("0123456789-.");
}

// What the font makes of the number characters: each character one glyph
// of its own advance, and each pair of them the two glyphs with the first
// one's advance changed by the pair's kerning (Arial kerns "11"), the same in
// the pair's width.  Not usable when a character or a pair is set otherwise.
ReportFrame::FontGlyphs ReportFrame::FontGlyphs::of(const QFont& font, const QFontMetricsF& metrics) {
    FontGlyphs n;
    n.font = QRawFont::fromFont(font);
    if (!n.font.isValid()) return n;
    auto shaped = [&font](const QString& s) {
        QTextLayout layout(s, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        return layout.glyphRuns();
    };
    constexpr size_t count = kNumberCharacterCount;
    for (size_t i = 0; i < count; ++i) {
        const QString one(kNumberCharacters[static_cast<qsizetype>(i)]);
        const QList<QGlyphRun> runs = shaped(one);
        if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1) return n;
        n.glyph[i] = runs[0].glyphIndexes()[0];
        n.advance[i] = metrics.horizontalAdvance(one);
    }
    for (size_t a = 0; a < count; ++a)
        for (size_t b = 0; b < count; ++b) {
            const QString pair =
                QString(kNumberCharacters[static_cast<qsizetype>(a)]) + kNumberCharacters[static_cast<qsizetype>(b)];
            const QList<QGlyphRun> runs = shaped(pair);
            if (runs.size() != 1 || runs[0].glyphIndexes().size() != 2) return n;
            const QList<quint32> glyphs = runs[0].glyphIndexes();
            const QList<QPointF> at = runs[0].positions();
            const double step = at[1].x() - at[0].x();
            if (glyphs[0] != n.glyph[a] || glyphs[1] != n.glyph[b] || at[1].y() != at[0].y() ||
                metrics.horizontalAdvance(pair) != step + n.advance[b])
                return n;
            n.kerning[a * count + b] = step - n.advance[a];
        }
    n.numbers = true;
    return n;
}

bool ReportFrame::drawShaped(double x, int top, const QString& s, Align align) {
    if (!glyphs_ || s.size() > 80) return false;
    // A text is shaped for keeping when it comes a second time; the first
    // time it is drawn as text.  Two generations: a text used again while
    // the older one is kept moves to the newer, so that the texts a list
    // repeats (partners, descriptions, headings) stay while the ones met
    // once pass.
    auto& recent = glyphs_->shaped;
    auto it = recent.find(s);
    if (it == recent.end()) {
        if (recent.size() >= kShapedTexts) {
            glyphs_->older = std::move(recent);
            recent.clear();
        }
        const auto old = glyphs_->older.find(s);
        if (old == glyphs_->older.end()) {
            recent.emplace(s, ShapedText{});
            return false;
        }
        it = recent.emplace(s, std::move(old->second)).first;
        glyphs_->older.erase(old);
    }
    ShapedText& shaped = it->second;
    if (shaped.state == ShapedText::State::SeenOnce) {
        QTextLayout layout(s, painter_->font(), painter_->device());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A text set in one font is one run; one that takes glyphs from
        // another font is always drawn as text, and so is one that the
        // layout does not set on one line whole (a line separator ends the
        // line there, where the painter draws the text on).
        if (runs.size() == 1 && line.textLength() == s.size())
            shaped = {ShapedText::State::OneRun, runs[0], metrics_->horizontalAdvance(s)};
        else shaped.state = ShapedText::State::AsText;
    }
    if (shaped.state != ShapedText::State::OneRun) return false;
    double left = x;
    if (align == Align::Right) left = x - shaped.width;
    else if (align == Align::Center) left = x - shaped.width / 2;
    painter_->drawGlyphRun(QPointF(left, top), shaped.run);
    return true;
}

bool ReportFrame::drawNumber(double x, int top, const QString& s, Align align) {
    if (!glyphs_ || !glyphs_->numbers || s.size() > 40) return false;
    const FontGlyphs& numbers = *glyphs_;
    QList<quint32>& glyphs = numberGlyphs_;
    QList<QPointF>& at = numberPositions_;
    glyphs.resize(s.size());
    at.resize(s.size());
    double width = 0;
    constexpr size_t none = kNumberCharacterCount;
    size_t previous = none;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const size_t k = c >= u'0' && c <= u'9' ? c - u'0' : c == u'-' ? 10 : c == u'.' ? 11 : none;
        if (k == none) return false;
        if (previous != none) width += numbers.kerning[previous * kNumberCharacterCount + k];
        glyphs[i] = numbers.glyph[k];
        at[i] = QPointF(width, ascent_);
        width += numbers.advance[k];
        previous = k;
    }
    double left = x;
    if (align == Align::Right) left = x - width;
    else if (align == Align::Center) left = x - width / 2;
    QGlyphRun run;
    run.setRawFont(numbers.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    painter_->drawGlyphRun(QPointF(left, top), run);
    return true;
}

void ReportFrame::setFontSize(double points) {
    fontSize_ = points;
    applyFont();
}

void ReportFrame::setStyle(bool bold, bool italic, bool underline) {
    bold_ = bold;
    italic_ = italic;
    underline_ = underline;
    applyFont();
}

void ReportFrame::setBodyFont() {
    bold_ = italic_ = underline_ = false;
    fontSize_ = settings_.bodySize;
    applyFont();
}

void ReportFrame::text(int x, int top, const QString& s, Align align) {
    if (!painter_ || s.isEmpty()) return;
    // Numbers and dates, the most of a list's cells, skip the shaping of
    // their text; other texts are shaped once and drawn again as they were.
    if (drawNumber(x, top, s, align) || drawShaped(x, top, s, align)) return;
    double left = x;
    if (align == Align::Right) left = x - metrics_->horizontalAdvance(s);
    else if (align == Align::Center) left = x - metrics_->horizontalAdvance(s) / 2;
    painter_->drawText(QPointF(left, top + ascent_), s);
}

void ReportFrame::rule(int v) {
    if (!painter_) return;
    const int at = v + geometry_.ruleOffset();
    painter_->drawLine(geometry_.ruleLeft(), at, geometry_.ruleRight(), at);
}

void ReportFrame::companyBlock(const QStringList& lines, int top, int x) {
    setFontSize(10);
    const int step = geometry_.companyStep();
    for (int i = 0; i < lines.size(); ++i) text(x, top + i * step, lines[i]);
}

void ReportFrame::dateAndPageLines(const QString& date) {
    setFontSize(10);
    const int x = geometry_.x(0.8);
    text(x, geometry_.y0() - 5 * geometry_.lineHeight, QStringLiteral("Dátum:") + date);
    text(x, geometry_.y0() - 4 * geometry_.lineHeight, QStringLiteral("Oldal  :  ") + QString::number(pages_));
}

void ReportFrame::title(const QString& s) {
    setStyle(true);
    setFontSize(14);
    text(geometry_.x(0.5), geometry_.y0(), s, Align::Center);
}

bool ReportFrame::finish(QString* error) {
    if (!open_) {
        if (error) *error = QStringLiteral("Nincs megkezdett dokumentum");
        return false;
    }
    open_ = false;
    bool ok = painter_->end();
    painter_.reset();
    if (toPrinter_) {
        auto* printer = static_cast<QPrinter*>(device_.get());
        ok = ok && printer->printerState() != QPrinter::Error && printer->printerState() != QPrinter::Aborted;
        device_.reset();
        if (!ok && error) *error = QStringLiteral("A nyomtatás nem sikerült");
        return ok;
    }
    device_.reset();  // the writer is done with the document
    // Every write of the document, its sync and its rename are checked: a
    // file that did not reach the disk whole is never shown.
    const QString why = ok ? file_->commit() : QString();
    ok = ok && why.isEmpty();
    file_.reset();
    if (ok) return true;
    if (QFileInfo(pdfPath_).exists() && QFileInfo(pdfPath_).size() == 0) QFile::remove(pdfPath_);  // the reserved name
    if (error) *error = QStringLiteral("A PDF fájl nem menthető: ") + pdfPath_ + (why.isEmpty() ? QString() : " (" + why + ")");
    return false;
}

void ReportFrame::abandon() {
    if (!open_) return;
    open_ = false;
    if (toPrinter_) static_cast<QPrinter*>(device_.get())->abort();
    if (painter_) painter_->end();
    painter_.reset();
    device_.reset();
    metrics_.reset();
    glyphs_ = nullptr;
    // The part of the document written so far goes, and the reserved name with it.
    file_.reset();
    if (QFileInfo(pdfPath_).exists() && QFileInfo(pdfPath_).size() == 0) QFile::remove(pdfPath_);
}

// ---- the temporary file and the viewer ---------------------------------------------------

QString createTemporaryPdf(const QString& folder, QString* error, const std::function<quint32()>& draw) {
    const QDir dir(folder);
    // Enough tries to pass any number of leftovers; a folder that takes no
    // file at all fails at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 number = draw ? draw() : QRandomGenerator::global()->bounded(99999999u);
        const QString path = dir.filePath(QStringLiteral("_%1.pdf").arg(number));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;  // O_EXCL: no other report has it
        if (!QFileInfo::exists(path)) {
            if (error) *error = QStringLiteral("Az ideiglenes PDF fájl nem hozható létre: ") + path + " (" + f.errorString() + ")";
            return {};
        }
    }
    if (error) *error = QStringLiteral("Nincs szabad név ideiglenes PDF fájlnak itt: ") + folder;
    return {};
}

}  // namespace reports

// ---- the main window's part -------------------------------------------------------------

void TForm2::Cegnev(reports::ReportFrame& canvas, int y, int x) const {
    canvas.companyBlock({company_data[1], company_data[2], company_data[3], company_data[7]}, y, x);
}

QString TForm2::tmpfilenev() {
    QString error;
    const QString path = reports::createTemporaryPdf(current_folder, &error);
    if (path.isEmpty()) platform::dialogs::error(this, error);
    return path;
}

std::unique_ptr<reports::ReportFrame> TForm2::beginReport(const reports::ListSettings& settings, bool toPrinter) {
    auto frame = std::make_unique<reports::ReportFrame>(settings);
    QString error;
    if (toPrinter) {
        if (!frame->beginPrinter(current_printer, &error)) {
            platform::dialogs::error(this, error);
            return nullptr;
        }
        return frame;
    }
    const QString file = tmpfilenev();
    if (file.isEmpty()) return nullptr;
    if (!frame->beginPdf(file, &error)) {
        QFile::remove(file);
        platform::dialogs::error(this, error);
        return nullptr;
    }
    return frame;
}

bool TForm2::finishReport(reports::ReportFrame& frame) {
    QString error;
    if (!frame.finish(&error)) {
        // Reported; no viewer is started on a file that is not there.
        platform::dialogs::error(this, error);
        return false;
    }
    if (frame.toPrinter()) return true;
    last_pdf_file = frame.pdfPath();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!reports::openInViewer(pdf_viewer, last_pdf_file, s ? s->geometry().width() : 0))
        platform::dialogs::message(this, QStringLiteral("A PDF-megjelenítő nem indítható el, a lista itt található: ") +
                                             QFileInfo(last_pdf_file).absoluteFilePath());
    return true;
}

QString TForm2::reportDate() const { return QDate::currentDate().toString(platform::registry::shortDateFormat()); }
