// The report frame (see report_frame.h) and what a list of the open company adds:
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
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/dialogs.h"
#include "platform/file_writer.h"
#include "platform/pdf_document.h"
#include "platform/programs.h"
#include "platform/registry.h"
#include "workspace/workspace.h"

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

// Where the PDF writer's bytes go: the checked piece-by-piece writer of the
// new file.  The first failure is kept and the writes after it are dropped.
class ReportFrame::PdfFile {
public:
    explicit PdfFile(const QString& path) : file_(path.toStdString()) {}

    void write(std::string_view data) {
        if (!failure_.isEmpty()) return;
        written_ += static_cast<qint64>(data.size());
        try {
            file_.write(data);
        } catch (const platform::WriteError& e) {
            failure_ = QString::fromStdString(e.what());
        }
    }

    // Puts the whole file in place; the reason when it failed, else empty.
    QString commit() {
        try {
            if (failure_.isEmpty()) {
                if (written_ == 0) return QStringLiteral("üres dokumentum");
                file_.commit();
            }
        } catch (const platform::WriteError& e) {
            failure_ = QString::fromStdString(e.what());
        }
        return failure_;
    }

private:
    platform::FileReplacement file_;
    qint64 written_ = 0;
    QString failure_;
};

// ---- the frame ------------------------------------------------------------------------

ReportFrame::ReportFrame(ListSettings settings)
    : settings_(std::move(settings)), geometry_(PageGeometry::pdf(settings_.orientation, settings_.lineFactor)) {}

ReportFrame::~ReportFrame() { abandon(); }

namespace {

// A device of 72 dots an inch that only measures: the PDF's texts are
// shaped for it, so that one unit is one point.
class PointDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 595;
        case PdmHeight: return 842;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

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
            *error = (QPrinterInfo::availablePrinterNames().isEmpty()
                          ? QStringLiteral("Nincs nyomtató telepítve, a lista nem nyomtatható.")
                          : QStringLiteral("A nyomtató nem érhető el: ") +
                                (printerName.isEmpty() ? QStringLiteral("alapértelmezett nyomtató") : printerName) +
                                QStringLiteral(".\nVálasszon nyomtatót a „Karbantartás” / „Nyomtatók” menüpontban.")) +
                     QStringLiteral("\nNyomtató nélkül vegye ki a „Nyomtatás” jelölést: a lista PDF-je megnyílik a "
                                    "PDF-nézőben, onnan menthető vagy nyomtatható.");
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
    // A4 in whole points.
    geometry_ = PageGeometry::pdf(settings_.orientation, settings_.lineFactor);
    platform::pdf::Settings pdf;
    pdf.width = geometry_.width;
    pdf.height = geometry_.height;
    pdf.title = settings_.jobName;
    pdf_ = std::make_unique<platform::pdf::Document>([f = file_.get()](std::string_view bytes) { f->write(bytes); },
                                                     pdf);
    if (!points_) points_ = std::make_unique<PointDevice>();
    applied_.clear();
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
    if (pages_ > 0) {
        if (pdf_) pdf_->newPage();
        else device_->newPage();
    }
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

QPaintDevice* ReportFrame::measuringDevice() const { return painter_ ? painter_->device() : points_.get(); }

void ReportFrame::applyFont() {
    if (!painter_ && !pdf_) return;
    // The PDF's fonts are made once a style: the lists change them at every row.
    const auto style = std::make_tuple(fontSize_, bold_, italic_, underline_);
    if (pdf_) {
        const auto made = applied_.find(style);
        if (made != applied_.end()) {
            font_ = made->second.font;
            metrics_ = made->second.metrics;
            ascent_ = metrics_->ascent();
            glyphs_ = made->second.glyphs;
            return;
        }
    }
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(fontSize_);
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    if (painter_) {
        painter_->setFont(f);
        font_ = painter_->font();
    } else {
        font_ = QFont(f, measuringDevice());
    }
    // The metrics of the font just set, for every text until the next change.
    metrics_ = std::make_shared<QFontMetricsF>(font_, measuringDevice());
    ascent_ = metrics_->ascent();
    const QFont& set = font_;
    if (set.underline() || set.strikeOut() || set.overline()) {
        glyphs_ = nullptr;  // lines through or under the text are drawn with the text
    } else {
        auto [at, added] = fonts_.try_emplace(set.key());
        if (added) at->second.font = QRawFont::fromFont(set);
        glyphs_ = at->second.font.isValid() ? &at->second : nullptr;
    }
    if (pdf_) applied_[style] = {font_, metrics_, glyphs_};
}

// A short text shaped alone in the current font, at the device's resolution.
QList<QGlyphRun> ReportFrame::shapedAlone(const QString& s) const {
    QTextLayout layout(s, font_, measuringDevice());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// What the font makes of a character alone: one glyph of the font's own, of
// the advance the metrics give it; otherwise it is never composed.
const ReportFrame::Character& ReportFrame::character(char16_t c) {
    Character& ch = glyphs_->characters[c];
    if (ch.state != Character::State::Unknown) return ch;
    ch.state = Character::State::Otherwise;
    const QString one(QChar{c});
    const QList<QGlyphRun> runs = shapedAlone(one);
    if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1 && runs[0].rawFont().familyName() == glyphs_->font.familyName() &&
        runs[0].rawFont().styleName() == glyphs_->font.styleName() && runs[0].glyphIndexes()[0] != 0) {
        ch.glyph = runs[0].glyphIndexes()[0];
        ch.advance = metrics_->horizontalAdvance(one);
        ch.state = Character::State::OneGlyph;
    }
    return ch;
}

// What the font makes of a pair of characters: the two glyphs, with the
// first one's advance changed by the pair's kerning (Arial kerns "11" and
// "AV"), the same in the pair's width; NaN when the pair is set otherwise.
double ReportFrame::kerning(char16_t a, char16_t b) {
    const bool dense = a < kDensePairs && b < kDensePairs;
    float* slot = nullptr;
    if (dense) {
        if (glyphs_->pairs.empty()) glyphs_->pairs.resize(kDensePairs);
        std::unique_ptr<float[]>& row = glyphs_->pairs[a];
        if (!row) {
            row = std::make_unique_for_overwrite<float[]>(kDensePairs);
            std::fill_n(row.get(), kDensePairs, HUGE_VALF);
        }
        slot = &row[b];
        if (*slot != HUGE_VALF) return *slot;
    }
    const uint32_t key = static_cast<uint32_t>(a) << 16 | b;
    if (!dense) {
        const auto known = glyphs_->kerning.find(key);
        if (known != glyphs_->kerning.end()) return known->second;
    }
    double k = std::numeric_limits<double>::quiet_NaN();
    const QString pair = QString(QChar{a}) + QChar{b};
    const QList<QGlyphRun> runs = shapedAlone(pair);
    if (runs.size() == 1 && runs[0].glyphIndexes().size() == 2) {
        const QList<quint32> glyphs = runs[0].glyphIndexes();
        const QList<QPointF> at = runs[0].positions();
        const double step = at[1].x() - at[0].x();
        const Character& first = glyphs_->characters[a];
        const Character& second = glyphs_->characters[b];
        if (glyphs[0] == first.glyph && glyphs[1] == second.glyph && at[1].y() == at[0].y() &&
            metrics_->horizontalAdvance(pair) == step + second.advance)
            k = step - first.advance;
    }
    // Kept as a float only when it is one exactly (the shaper's steps are
    // 64ths of a unit).
    if (dense && static_cast<double>(static_cast<float>(k)) == k) *slot = static_cast<float>(k);
    else if (dense) *slot = std::numeric_limits<float>::quiet_NaN();
    else glyphs_->kerning.emplace(key, k);
    return k;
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
        QTextLayout layout(s, font_, measuringDevice());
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
    drawRun(QPointF(left, top), shaped.run);
    return true;
}

bool ReportFrame::drawComposed(double x, int top, const QString& s, Align align) {
    if (!glyphs_ || s.size() > 80) return false;
    QList<quint32>& glyphs = composedGlyphs_;
    QList<QPointF>& at = composedPositions_;
    glyphs.resize(s.size());
    at.resize(s.size());
    double width = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Controls, the soft hyphen and what lies beyond Latin are shaped whole.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || c >= kComposedCharacters) return false;
        const Character& ch = character(c);
        if (ch.state != Character::State::OneGlyph) return false;
        if (i > 0) {
            const double k = kerning(previous, c);
            if (std::isnan(k)) return false;
            width += k;
        }
        glyphs[i] = ch.glyph;
        at[i] = QPointF(width, ascent_);
        width += ch.advance;
        previous = c;
    }
    double left = x;
    if (align == Align::Right) left = x - width;
    else if (align == Align::Center) left = x - width / 2;
    if (pdf_) {
        pdf_->glyphs(glyphs_->font, QPointF(left, top), glyphs, at);
        return true;
    }
    QGlyphRun run;
    run.setRawFont(glyphs_->font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    drawRun(QPointF(left, top), run);
    return true;
}

void ReportFrame::drawRun(QPointF origin, const QGlyphRun& run) {
    if (pdf_) pdf_->glyphs(run.rawFont(), origin, run.glyphIndexes(), run.positions());
    else painter_->drawGlyphRun(origin, run);
}

void ReportFrame::drawLaidOut(double left, int top, const QString& s) {
    // The painter draws a text on one line whatever it holds: a line that
    // the layout ends (at a line separator) is followed on the same line.
    QTextLayout layout(s, font_, measuringDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double along = 0, firstAscent = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(along, 0));
        // Up to the separator that ended the line, which takes no room.
        int end = line.textStart() + line.textLength();
        if (end > line.textStart() && (s[end - 1] == QChar::LineSeparator || s[end - 1] == QChar::ParagraphSeparator))
            --end;
        along += line.cursorToX(end) - line.cursorToX(line.textStart());
        if (firstAscent < 0) firstAscent = line.ascent();
    }
    layout.endLayout();
    const QPointF origin(left, top + ascent_ - std::max(0.0, firstAscent));
    for (const QGlyphRun& run : layout.glyphRuns()) drawRun(origin, run);
    if (font_.underline()) {
        const double under = top + ascent_ + metrics_->underlinePos();
        pdf_->line(left, under, left + metrics_->horizontalAdvance(s), under, metrics_->lineWidth());
    }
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
    if ((!painter_ && !pdf_) || s.isEmpty()) return;
    // Texts of Latin characters, the most of a list's cells, skip the
    // shaping of their text; other texts are shaped once and drawn again as
    // they were.
    if (drawComposed(x, top, s, align) || drawShaped(x, top, s, align)) return;
    double left = x;
    if (align == Align::Right) left = x - metrics_->horizontalAdvance(s);
    else if (align == Align::Center) left = x - metrics_->horizontalAdvance(s) / 2;
    if (pdf_) drawLaidOut(left, top, s);
    else painter_->drawText(QPointF(left, top + ascent_), s);
}

void ReportFrame::rule(int v) {
    const int at = v + geometry_.ruleOffset();
    line(geometry_.ruleLeft(), at, geometry_.ruleRight(), at);
}

void ReportFrame::line(int x1, int y1, int x2, int y2) {
    if (pdf_) pdf_->line(x1, y1, x2, y2, 1.0);
    else if (painter_) painter_->drawLine(x1, y1, x2, y2);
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
    if (pdf_) {
        pdf_->finish();
        pdf_.reset();
    }
    bool ok = painter_ ? painter_->end() : true;
    painter_.reset();
    if (toPrinter_) {
        auto* printer = static_cast<QPrinter*>(device_.get());
        ok = ok && printer->printerState() != QPrinter::Error && printer->printerState() != QPrinter::Aborted;
        device_.reset();
        if (!ok && error) *error = QStringLiteral("A nyomtatás nem sikerült");
        return ok;
    }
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
    pdf_.reset();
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

// ---- a list of the open company ----------------------------------------------------------

QStringList companyBlockLines(const Workspace& ws) {
    return {ws.company_data[1], ws.company_data[2], ws.company_data[3], ws.company_data[7]};
}

void Cegnev(const Workspace& ws, ReportFrame& canvas, int y, int x) { canvas.companyBlock(companyBlockLines(ws), y, x); }

QString tmpfilenev(Workspace& ws) {
    QString error;
    const QString path = createTemporaryPdf(ws.current_folder, &error);
    if (path.isEmpty()) platform::dialogs::error(ws.mainWindow(), error);
    return path;
}

std::unique_ptr<ReportFrame> beginReport(Workspace& ws, const ListSettings& settings, bool toPrinter) {
    auto frame = std::make_unique<ReportFrame>(settings);
    QString error;
    if (toPrinter) {
        if (!frame->beginPrinter(ws.current_printer, &error)) {
            platform::dialogs::error(ws.mainWindow(), error);
            return nullptr;
        }
        return frame;
    }
    const QString file = tmpfilenev(ws);
    if (file.isEmpty()) return nullptr;
    if (!frame->beginPdf(file, &error)) {
        QFile::remove(file);
        platform::dialogs::error(ws.mainWindow(), error);
        return nullptr;
    }
    return frame;
}

namespace {
// The lists' files (_N.pdf) are removed by the next start's opening.
const QString kKeptUntilTheNextStart = QStringLiteral(
    "\nA fájl a program következő indításáig marad meg (akkor a program törli): ha meg akarja tartani, "
    "másolja el vagy nevezze át.");
}  // namespace

bool finishReport(Workspace& ws, ReportFrame& frame) {
    QWidget* window = ws.mainWindow();
    QString error;
    if (!frame.finish(&error)) {
        // Reported; no viewer is started on a file that is not there.
        platform::dialogs::error(window, error);
        return false;
    }
    if (frame.toPrinter()) return true;
    ws.last_pdf_file = frame.pdfPath();
    const QScreen* s = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!openInViewer(ws.pdf_viewer, ws.last_pdf_file, s ? s->geometry().width() : 0))
        platform::dialogs::message(window, QStringLiteral("A PDF-megjelenítő nem indítható el, a lista itt található: ") +
                                               QFileInfo(ws.last_pdf_file).absoluteFilePath() + kKeptUntilTheNextStart);
    return true;
}

QString reportDate() { return QDate::currentDate().toString(platform::registry::shortDateFormat()); }

}  // namespace reports
