// A PDF writer for long lists: pages of shaped text and straight lines,
// written page by page to a sink, with the fonts embedded at the end.
//
// Why not QPdfWriter: it writes one text object for every text drawn, places
// every glyph on its own and deflates each page at zlib's default level;
// for the lists of tens of thousands of pages that was most of their time.
// Here the texts of a page share text objects (a new one only after a line
// is drawn), a text is one TJ array whose glyphs advance by the font's own
// widths (a correction only where the shaped text puts a glyph elsewhere),
// and a page is deflated at the fastest level, or stored as it is.
//
//     platform::pdf::Document doc(sink, {.width = 595, .height = 842, .title = "Napló"});
//     doc.glyphs(rawFont, origin, glyphIndexes, positions);   // a QGlyphRun's parts
//     doc.line(x1, y1, x2, y2, 1.0);
//     doc.newPage();
//     doc.finish();
//
// Coordinates are points from the page's top left corner, y downwards, as a
// QPainter on a 72-dpi device has them.  The fonts are CID-keyed TrueType
// fonts (Identity-H, glyph index = CID) embedded as subsets that keep the
// glyph indexes, with a ToUnicode map from the font's own character map, so
// that the text can be searched and extracted.
#pragma once

#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::pdf {

struct Settings {
    double width = 595;   // the page in points
    double height = 842;
    QString title;
    QString creator = QStringLiteral("tavira");
    // zlib's level for the pages' content (1 the fastest; 0 stores them as
    // they are).  The embedded fonts are always deflated.
    int compression = 1;
};

class Document {
public:
    // The sink takes the file's bytes in order; it may throw, and the
    // document is then unusable.
    using Sink = std::function<void(std::string_view)>;
    Document(Sink sink, Settings settings);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The document starts with its first page open.
    // Glyphs of one font at positions relative to origin (their baseline
    // points, as a QGlyphRun holds them).
    void glyphs(const QRawFont& font, QPointF origin, const QList<quint32>& indexes, const QList<QPointF>& positions);
    // A straight line of the given width, black, square ends (a QPainter's
    // default pen).
    void line(double x1, double y1, double x2, double y2, double width);
    // Ends the current page and opens the next.
    void newPage();
    // Writes the open page, the fonts and the file's catalogue.
    void finish();

    int pages() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform::pdf
