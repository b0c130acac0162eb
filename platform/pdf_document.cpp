// The PDF writer of the long lists (see pdf_document.h).
#include "platform/pdf_document.h"

#include <zlib.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace platform::pdf {

namespace {

// 24 characters hold any long long with its sign.
void appendInt(std::string& out, long long v) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

// Numbers as PDF writes them: at most four decimals, no trailing zeros.
void appendNumber(std::string& out, double v) {
    // Rounds to the nearest ten-thousandth first: 12.5 becomes 125000, written as 12 and the
    // fraction 5000, whose trailing zeros are cut to give "12.5"; -0.25 gives "-" and then 2500,
    // so "-0.25". A value that rounds to 0 gets no minus sign.
    long long scaled = std::llround(v * 10000);
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    appendInt(out, scaled / 10000);
    long long fraction = scaled % 10000;
    if (fraction == 0) return;
    char digits[4];
    // The four digits are filled from the right and keep leading zeros: a fraction of 50 becomes
    // "0050", trimmed to "005".
    for (int i = 3; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    int n = 4;
    while (digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, static_cast<size_t>(n));
}

// Only the low 16 bits of v are written, as four uppercase hex digits, most significant first.
void appendHex4(std::string& out, unsigned v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 15];
    out += digits[(v >> 8) & 15];
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

// A text string of the document's information: UTF-16BE with its mark, in hex.
std::string textString(const QString& s) {
    // Each UTF-16 code unit becomes four hex digits after the FEFF byte order mark: "Á" gives
    // <FEFF00C1>.
    std::string out = "<FEFF";
    for (QChar c : s) appendHex4(out, c.unicode());
    out += '>';
    return out;
}

// Big-endian reads from font tables; a read past the end yields 0, so a missing or short table
// reads as zeros instead of going out of bounds.
uint16_t be16(const QByteArray& b, qsizetype at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}
int16_t sbe16(const QByteArray& b, qsizetype at) { return static_cast<int16_t>(be16(b, at)); }
uint32_t be32(const QByteArray& b, qsizetype at) {
    return (static_cast<uint32_t>(be16(b, at)) << 16) | be16(b, at + 2);
}
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v >> 16));
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
}

// Deflates data at level (zlib's format, as /FlateDecode reads it).
class Deflater {
public:
    explicit Deflater(int level) : level_(level) {
        if (deflateInit(&z_, level) != Z_OK) throw std::runtime_error("zlib");
    }
    ~Deflater() { deflateEnd(&z_); }
    const std::string& operator()(std::string_view data) {
        deflateReset(&z_);
        // deflateBound leaves room for all the output, so one deflate call with Z_FINISH
        // compresses the whole input; the buffer is then cut to what was produced. The returned
        // reference is overwritten by the next call.
        out_.resize(deflateBound(&z_, static_cast<uLong>(data.size())));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z_.avail_in = static_cast<uInt>(data.size());
        z_.next_out = reinterpret_cast<Bytef*>(out_.data());
        z_.avail_out = static_cast<uInt>(out_.size());
        deflate(&z_, Z_FINISH);
        out_.resize(out_.size() - z_.avail_out);
        return out_;
    }
    int level() const { return level_; }

private:
    int level_;
    z_stream z_{};
    std::string out_;
};

// One font file of the document: what its pages used of it.
struct Font {
    QRawFont raw;
    int number = 0;  // gives the subset's name
    QByteArray head, hhea, maxp, hmtx;
    int unitsPerEm = 1000;
    int glyphCount = 0;
    std::vector<double> widths;  // the advance of each glyph in thousandths of the em
    std::vector<bool> used;

    explicit Font(const QRawFont& font, int n) : raw(font), number(n) {
        head = raw.fontTable("head");
        hhea = raw.fontTable("hhea");
        maxp = raw.fontTable("maxp");
        hmtx = raw.fontTable("hmtx");
        // The TrueType head table holds unitsPerEm at offset 18 and maxp the glyph count at offset
        // 4; unitsPerEm is kept at least 16, so a missing head table gives no division by zero.
        unitsPerEm = std::max<int>(16, be16(head, 18));
        glyphCount = be16(maxp, 4);
        // hhea's numberOfHMetrics (offset 34): the first that many glyphs have their own 4-byte
        // hmtx entry, and every later glyph repeats the last advance, as the loop does.
        const int metrics = std::max<int>(1, be16(hhea, 34));
        widths.resize(static_cast<size_t>(glyphCount));
        used.assign(static_cast<size_t>(glyphCount), false);
        uint16_t last = 0;
        for (int g = 0; g < glyphCount; ++g) {
            if (g < metrics) last = be16(hmtx, 4 * g);
            widths[static_cast<size_t>(g)] = last * 1000.0 / unitsPerEm;
        }
        // Glyph 0 is marked used so every subset keeps it.
        if (glyphCount > 0) used[0] = true;  // .notdef is always there
    }

    QString baseName() const {
        QString name = raw.familyName();
        const QString style = raw.styleName();
        // The style is appended with "-" unless it is empty or Regular; then only printable ASCII
        // outside the PDF name delimiters is kept.
        if (!style.isEmpty() && style != QLatin1String("Regular")) name += QLatin1Char('-') + style;
        QString clean;
        for (QChar c : name)
            if (c.unicode() > 32 && c.unicode() < 127 && !QStringLiteral("()<>[]{}/%#").contains(c)) clean += c;
        // The six letters that mark a subset.
        QString tag;
        // number written in base 26, least significant letter first: 0 gives AAAAAA, 1 BAAAAA, 27
        // BBAAAA.
        for (int i = 0, n = number; i < 6; ++i, n /= 26) tag += QChar(u'A' + n % 26);
        return tag + QLatin1Char('+') + (clean.isEmpty() ? QStringLiteral("Font") : clean);
    }

    // The font file with the used glyphs (and the parts of composite ones)
    // and every other glyph empty; the glyph indexes stay as they are.
    std::string subset() const {
        const QByteArray loca = raw.fontTable("loca"), glyf = raw.fontTable("glyf");
        // head's indexToLocFormat (offset 50): 1 means 32-bit loca offsets, otherwise 16-bit
        // offsets stored halved, hence the doubling. Glyph g spans at(g) to at(g + 1) in glyf.
        const bool longOffsets = sbe16(head, 50) == 1;
        auto at = [&](int g) -> uint32_t {
            return longOffsets ? be32(loca, 4 * g) : 2u * be16(loca, 2 * g);
        };
        // keep starts as the used glyphs, all put on the work stack; the loop adds the components
        // of composite glyphs, and theirs in turn, each pushed at most once.
        std::vector<bool> keep = used;
        std::vector<int> work;
        for (int g = 0; g < glyphCount; ++g)
            if (keep[static_cast<size_t>(g)]) work.push_back(g);
        while (!work.empty()) {
            const int g = work.back();
            work.pop_back();
            const uint32_t start = at(g), end = at(g + 1);
            // Empty or out-of-range glyphs are skipped, and so are simple ones, whose first signed
            // 16 bits (the contour count) are zero or more; a negative count marks a composite.
            if (end <= start || end > static_cast<uint32_t>(glyf.size()) || sbe16(glyf, start) >= 0) continue;
            // A composite glyph: the glyphs it is made of.
            qsizetype p = start + 10;
            for (;;) {
                if (p + 4 > static_cast<qsizetype>(end)) break;
                const uint16_t flags = be16(glyf, p), part = be16(glyf, p + 2);
                if (part < glyphCount && !keep[part]) {
                    keep[part] = true;
                    work.push_back(part);
                }
                p += 4 + ((flags & 0x1) ? 4 : 2);
                // Then the transform: 2 bytes for one scale (0x8), 4 for x and y scales (0x40), 8
                // for a 2-by-2 matrix (0x80). Flag 0x20 says another component follows; one that
                // would pass the glyph's end stops the walk.
                if (flags & 0x8) p += 2;
                else if (flags & 0x40) p += 4;
                else if (flags & 0x80) p += 8;
                if (!(flags & 0x20)) break;
            }
        }
        std::string newGlyf, newLoca;
        for (int g = 0; g < glyphCount; ++g) {
            // Every glyph gets a loca entry, kept or not: a dropped glyph's entry equals the next,
            // giving it zero length, so glyph indexes stay. Kept glyphs are padded to multiples of
            // 4 bytes.
            put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
            if (!keep[static_cast<size_t>(g)]) continue;
            const uint32_t start = at(g), end = at(g + 1);
            if (end > start && end <= static_cast<uint32_t>(glyf.size())) {
                newGlyf.append(glyf.constData() + start, end - start);
                while (newGlyf.size() % 4) newGlyf += '\0';
            }
        }
        // The closing entry marks the end of the last glyph, so loca has glyphCount + 1 entries,
        // all 32-bit.
        put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
        std::string newHead(head.constData(), static_cast<size_t>(head.size()));
        // The copied head is told of the 32-bit loca and has its checksum adjustment zeroed; a
        // head shorter than 54 bytes is copied unchanged.
        if (newHead.size() >= 54) {
            newHead[8] = newHead[9] = newHead[10] = newHead[11] = 0;  // checkSumAdjustment
            newHead[50] = 0;
            newHead[51] = 1;  // long offsets
        }
        // The map keeps the tables sorted by tag, the order the table directory needs.
        std::map<std::string, std::string> tables = {
            {"head", newHead},
            {"hhea", std::string(hhea.constData(), static_cast<size_t>(hhea.size()))},
            {"maxp", std::string(maxp.constData(), static_cast<size_t>(maxp.size()))},
            {"hmtx", std::string(hmtx.constData(), static_cast<size_t>(hmtx.size()))},
            {"loca", newLoca},
            {"glyf", newGlyf},
        };
        // The hinting tables are copied when the font has them, so a subset has from 6 to 9
        // tables.
        for (const char* tag : {"cvt ", "fpgm", "prep"}) {
            const QByteArray t = raw.fontTable(tag);
            if (!t.isEmpty()) tables[tag] = std::string(t.constData(), static_cast<size_t>(t.size()));
        }
        const uint16_t count = static_cast<uint16_t>(tables.size());
        // power ends as the largest power of two not above count: for 9 tables power is 8, log 3,
        // searchRange 128, rangeShift 16; for 6 tables 4, 2, 64 and 32.
        uint16_t power = 1, log = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        std::string out;
        put32(out, 0x00010000);
        put16(out, count);
        put16(out, static_cast<uint16_t>(power * 16));
        put16(out, log);
        put16(out, static_cast<uint16_t>(count * 16 - power * 16));
        // Data starts after the 12-byte header and 16 bytes of directory per table; each offset
        // advances by the table's length rounded up to 4, matching the padding written below.
        uint32_t offset = 12 + 16u * count;
        for (const auto& [tag, data] : tables) {
            uint32_t sum = 0;
            // The checksum sums the table's big-endian 32-bit words, a short last word padded with
            // zeros, wrapping modulo 2^32.
            for (size_t i = 0; i < data.size(); i += 4) {
                uint32_t word = 0;
                for (size_t k = 0; k < 4; ++k)
                    word = (word << 8) | (i + k < data.size() ? static_cast<uint8_t>(data[i + k]) : 0);
                sum += word;
            }
            out += tag;
            put32(out, sum);
            put32(out, offset);
            put32(out, static_cast<uint32_t>(data.size()));
            offset += static_cast<uint32_t>((data.size() + 3) / 4 * 4);
        }
        for (const auto& [tag, data] : tables) {
            out += data;
            while (out.size() % 4) out += '\0';
        }
        return out;
    }

    // The characters of the used glyphs, from the font's character map
    // (the lowest character that maps to a glyph).
    std::vector<std::pair<int, char16_t>> characters() const {
        std::vector<char16_t> of(static_cast<size_t>(glyphCount), 0);
        QString all;
        all.reserve(0xFFFF);
        // Every BMP character from space up, surrogates left out, is mapped in one call; going
        // upwards, the of[g] == 0 check keeps the lowest character for each glyph.
        for (char16_t c = 32; c < 0xFFFE; ++c)
            if (c < 0xD800 || c > 0xDFFF) all += QChar(c);
        QList<quint32> glyphs = raw.glyphIndexesForString(all);
        for (qsizetype i = 0; i < all.size() && i < glyphs.size(); ++i) {
            const quint32 g = glyphs[i];
            if (g > 0 && g < of.size() && of[g] == 0) of[g] = all[i].unicode();
        }
        std::vector<std::pair<int, char16_t>> out;
        // Only used glyphs with a character are listed, glyph 0 left out, in ascending glyph
        // order.
        for (int g = 1; g < glyphCount; ++g)
            if (used[static_cast<size_t>(g)] && of[static_cast<size_t>(g)]) out.emplace_back(g, of[static_cast<size_t>(g)]);
        return out;
    }
};

// A font file at one size: a font resource of its own whose widths are the
// advances the text was shaped with at that size, so that the shaped glyphs
// follow each other without corrections.
struct Face {
    Font* file = nullptr;
    QRawFont raw;
    double size = 0;
    int number = 0;  // the resource name /F<number>
    std::vector<double> widths;  // thousandths of the em; NaN where not yet used

    // Computed once per glyph and cached; an index past the table gives 0. Qt's advance at this
    // pixel size becomes thousandths of the em: at size 10, an advance of 5.5 gives 550. With no
    // advance or no size, the font file's hmtx width is used.
    double width(quint32 glyph) {
        if (glyph >= widths.size()) return 0;
        double& w = widths[glyph];
        if (std::isnan(w)) {
            const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
            w = advance.isEmpty() || size <= 0 ? file->widths[glyph] : advance[0].x() * 1000.0 / size;
        }
        return w;
    }
};

}  // namespace

// Bytes collect in out and go to the sink in pieces; offsets records where each object starts for
// the cross-reference table. Objects 1 to 4 (catalog, pages, info, resources) are referenced early
// but written by finish, while content, page and font objects take numbers from 5 as they are
// made.
struct Document::Impl {
    Sink sink;
    Settings settings;
    std::string out;  // bytes not yet given to the sink
    // Bytes already given to the sink; with out.size() it gives each object's position in the
    // file.
    uint64_t written = 0;
    std::vector<uint64_t> offsets{0};  // by object number; 0 is the free head
    std::vector<uint32_t> pageObjects;
    std::string content;  // the open page's
    bool pageOpen = false;
    bool inText = false;
    // The font and size last set with Tf in the open text object, so Tf is written only when they
    // change.
    int textFont = -1;
    double textSize = -1;
    double lineX = 0, lineY = 0;  // the start of the text line
    // -1 until a line on this page sets a width, so the page's first line also sets the cap style.
    double lineWidth = -1;
    std::vector<std::unique_ptr<Font>> fonts;
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<std::pair<QRawFont, Face*>> recent;  // the raw fonts met, each with its face
    std::unique_ptr<Deflater> pages, files;

    static constexpr uint32_t kCatalog = 1, kPages = 2, kInfo = 3, kResources = 4;

    Impl(Sink s, Settings st) : sink(std::move(s)), settings(std::move(st)) {
        // Reserves object numbers 1 to 4, so newObject starts at 5.
        offsets.resize(5, 0);
        // Page content is deflated only when compression is above 0, at level 9 at most; font
        // files and maps are always deflated at level 6.
        if (settings.compression > 0) pages = std::make_unique<Deflater>(std::min(settings.compression, 9));
        files = std::make_unique<Deflater>(6);
        out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        // A page is open from the start, so a finished document has at least one page.
        openPage();
    }

    void flush(bool all) {
        // out goes to the sink once it holds 16 KB, or at once when all is set; written grows
        // first, so position stays right.
        if (out.size() < (1u << 14) && !all) return;
        written += out.size();
        sink(out);
        out.clear();
    }
    uint64_t position() const { return written + out.size(); }
    uint32_t newObject() {
        offsets.push_back(0);
        return static_cast<uint32_t>(offsets.size() - 1);
    }
    void beginObject(uint32_t n) {
        // The offset is taken before the object's header is written, as the cross-reference table
        // needs.
        offsets[n] = position();
        appendInt(out, n);
        out += " 0 obj\n";
    }
    void endObject() {
        out += "endobj\n";
        flush(false);
    }
    // A stream object: dictionary entries, then the data deflated by zip (or as it is).
    void stream(uint32_t n, std::string_view data, Deflater* zip, std::string_view entries = {}) {
        beginObject(n);
        std::string_view body = data;
        // The deflated body lives in the deflater's buffer and is copied into out before the
        // deflater is used again. /Length is the body as stored, compressed or not.
        if (zip) body = (*zip)(data);
        out += "<< /Length ";
        appendInt(out, static_cast<long long>(body.size()));
        if (zip) out += " /Filter /FlateDecode";
        out += entries;
        out += " >>\nstream\n";
        out += body;
        out += "\nendstream\n";
        endObject();
    }

    // Looks up in three steps: recent by QRawFont equality; the font file by family, style name,
    // weight and style, made new when none matches; then that file's face at the same pixel size.
    // A new face has every width NaN, so only drawn glyphs enter its W array.
    Face* faceOf(const QRawFont& raw) {
        for (auto& [r, f] : recent)
            if (r == raw) return f;
        const QString family = raw.familyName(), style = raw.styleName();
        Font* file = nullptr;
        for (auto& f : fonts)
            if (f->raw.familyName() == family && f->raw.styleName() == style && f->raw.weight() == raw.weight() &&
                f->raw.style() == raw.style()) {
                file = f.get();
                break;
            }
        if (!file) {
            // A font's number is its index in fonts, which finish relies on to find its written
            // objects.
            fonts.push_back(std::make_unique<Font>(raw, static_cast<int>(fonts.size())));
            file = fonts.back().get();
        }
        Face* face = nullptr;
        for (auto& f : faces)
            if (f->file == file && f->size == raw.pixelSize()) face = f.get();
        if (!face) {
            faces.push_back(std::make_unique<Face>());
            face = faces.back().get();
            face->file = file;
            face->raw = raw;
            face->size = raw.pixelSize();
            // Face numbers start at 1 and give the resource names /F1, /F2 and so on.
            face->number = static_cast<int>(faces.size());
            face->widths.assign(file->widths.size(), std::numeric_limits<double>::quiet_NaN());
        }
        // Reached only when raw was not in recent, so each raw font is listed once.
        recent.emplace_back(raw, face);
        return face;
    }

    void openPage() {
        if (pageOpen) return;
        pageOpen = true;
        // A new page starts with no text object and no font, size or line width set, as each
        // page's content stream begins in the default graphics state.
        content.clear();
        inText = false;
        textFont = -1;
        textSize = -1;
        lineWidth = -1;
    }
    void endText() {
        if (!inText) return;
        content += "ET\n";
        inText = false;
    }
    void closePage() {
        // Any open text object is ended first. The content stream is numbered before its page, and
        // the page points to the page tree (object 2) and the shared resources (object 4), both
        // written by finish.
        endText();
        const uint32_t contents = newObject();
        stream(contents, content, pages.get());
        const uint32_t page = newObject();
        pageObjects.push_back(page);
        beginObject(page);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendNumber(out, settings.width);
        out += ' ';
        appendNumber(out, settings.height);
        out += "] /Resources 4 0 R /Contents ";
        appendInt(out, contents);
        out += " 0 R >>\n";
        endObject();
        pageOpen = false;
    }

    // Two bytes per glyph index, high byte first, the codes of the Identity-H encoding.
    // Parentheses and backslashes are escaped, and a carriage return is written as its escape,
    // since a bare one in a literal string would be read as a line end.
    void appendString(const QList<quint32>& glyphs, qsizetype from, qsizetype to) {
        content += '(';
        for (qsizetype i = from; i < to; ++i) {
            const quint32 g = glyphs[i];
            for (const char b : {static_cast<char>((g >> 8) & 0xFF), static_cast<char>(g & 0xFF)}) {
                if (b == '(' || b == ')' || b == '\\') {
                    content += '\\';
                    content += b;
                } else if (b == '\r') {
                    content += "\\r";
                } else {
                    content += b;
                }
            }
        }
        content += ')';
    }

    // Glyphs go at origin plus each position, y downwards; only as many as both lists hold are
    // drawn, and none, or a face of no size, writes nothing. Drawn glyphs are marked used so their
    // font's subset keeps them.
    void glyphs(const QRawFont& raw, QPointF origin, const QList<quint32>& indexes, const QList<QPointF>& positions) {
        const qsizetype n = std::min(indexes.size(), positions.size());
        if (n == 0) return;
        Face* font = faceOf(raw);
        const double size = font->size;
        if (size <= 0) return;
        std::vector<bool>& used = font->file->used;
        for (qsizetype i = 0; i < n; ++i)
            if (indexes[i] < used.size()) used[indexes[i]] = true;
        // A new text object starts its line matrix at the origin, so the line start is reset and
        // the font must be set again.
        if (!inText) {
            content += "BT\n";
            inText = true;
            lineX = lineY = 0;
            textFont = -1;
        }
        if (textFont != font->number || textSize != size) {
            content += "/F";
            appendInt(content, font->number);
            content += ' ';
            appendNumber(content, size);
            content += " Tf\n";
            textFont = font->number;
            textSize = size;
        }
        // A TJ array for each run of glyphs on one baseline.
        qsizetype start = 0;
        while (start < n) {
            // Td moves relative to the previous line start, hence the differences; y is flipped to
            // PDF's upward axis by subtracting from the page height.
            const double baseline = origin.y() + positions[start].y();
            const double x0 = origin.x() + positions[start].x();
            const double y = settings.height - baseline;
            appendNumber(content, x0 - lineX);
            content += ' ';
            appendNumber(content, y - lineY);
            content += " Td[";
            lineX = x0;
            lineY = y;
            double pen = x0;
            qsizetype piece = start, i = start;
            // A run lasts while glyphs share the first glyph's y; pen is where the previous
            // glyph's advance leaves the text position.
            for (; i < n && positions[i].y() == positions[start].y(); ++i) {
                const double at = origin.x() + positions[i].x();
                // Where the glyph's place differs from pen, the string is cut and a TJ number
                // moves the position; positive numbers move left, so at size 10 a pen of 100 with
                // the glyph at 100.5 gives -50, a move right by 0.5.
                const double shift = (pen - at) * 1000.0 / size;  // in thousandths of the em, as TJ moves back
                if (std::abs(shift) >= 0.01) {
                    if (i > piece) appendString(indexes, piece, i);
                    piece = i;
                    const double rounded = std::round(shift * 100) / 100;
                    appendNumber(content, rounded);
                    // pen follows the rounded shift, so rounding does not add up along a run; it
                    // then advances by the glyph's width in this face, the width the W array will
                    // state.
                    pen -= rounded * size / 1000.0;
                }
                pen += font->width(indexes[i]) * size / 1000.0;
            }
            if (i > piece) appendString(indexes, piece, i);
            content += "]TJ\n";
            start = i;
        }
    }

    // Lines are path operations, so any text object is ended first. Cap style 2 (projecting
    // square) comes with the page's first width, and the width is written again only when it
    // changes; y is flipped as for text.
    void line(double x1, double y1, double x2, double y2, double width) {
        endText();
        if (width != lineWidth) {
            if (lineWidth < 0) content += "2 J ";
            appendNumber(content, width);
            content += " w\n";
            lineWidth = width;
        }
        appendNumber(content, x1);
        content += ' ';
        appendNumber(content, settings.height - y1);
        content += " m ";
        appendNumber(content, x2);
        content += ' ';
        appendNumber(content, settings.height - y2);
        content += " l S\n";
    }

    // The font file, its descriptor and its map to Unicode, shared by its faces.
    struct Written {
        uint32_t descriptor = 0, unicode = 0;
        std::string name;
    };
    // Allocates the descriptor, font program and ToUnicode objects together, shared by every face
    // of this file.
    Written writeFont(Font& f) {
        Written w;
        w.descriptor = newObject();
        const uint32_t file = newObject();
        w.unicode = newObject();
        w.name = f.baseName().toStdString();

        // Metrics go from font units to thousandths of the em: ascent and descent from hhea, the
        // bounding box from head at offset 36, the italic angle from post's 16.16 fixed value at
        // offset 4. Cap height comes from OS/2 version 2 or later at offset 88, else the ascent
        // stands in.
        const double scale = 1000.0 / f.unitsPerEm;
        const QByteArray os2 = f.raw.fontTable("OS/2"), post = f.raw.fontTable("post");
        const double ascent = sbe16(f.hhea, 4) * scale, descent = sbe16(f.hhea, 6) * scale;
        const double capHeight = be16(os2, 0) >= 2 && os2.size() >= 90 ? sbe16(os2, 88) * scale : ascent;
        const double italicAngle = static_cast<int32_t>(be32(post, 4)) / 65536.0;
        beginObject(w.descriptor);
        out += "<< /Type /FontDescriptor /FontName /" + w.name + " /Flags ";
        // Flag 32 marks a nonsymbolic font; 64 is added for a nonzero italic angle.
        appendInt(out, 32 | (italicAngle != 0 ? 64 : 0));
        out += " /FontBBox [";
        for (int k = 0; k < 4; ++k) {
            appendNumber(out, sbe16(f.head, 36 + 2 * k) * scale);
            out += k < 3 ? " " : "";
        }
        out += "] /ItalicAngle ";
        appendNumber(out, italicAngle);
        out += " /Ascent ";
        appendNumber(out, ascent);
        out += " /Descent ";
        appendNumber(out, descent);
        out += " /CapHeight ";
        appendNumber(out, capHeight);
        out += " /StemV 80 /FontFile2 ";
        appendInt(out, file);
        out += " 0 R >>\n";
        endObject();

        const std::string program = f.subset();
        // /Length1 is the font program's length before deflation.
        std::string length1 = " /Length1 ";
        appendInt(length1, static_cast<long long>(program.size()));
        stream(file, program, files.get(), length1);

        std::string map =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        const auto characters = f.characters();
        // Codes equal glyph indexes here; they are mapped to characters in bfchar blocks of at
        // most 100 entries: 250 characters give blocks of 100, 100 and 50.
        for (size_t i = 0; i < characters.size(); i += 100) {
            const size_t count = std::min<size_t>(100, characters.size() - i);
            appendInt(map, static_cast<long long>(count));
            map += " beginbfchar\n";
            for (size_t k = i; k < i + count; ++k) {
                map += '<';
                appendHex4(map, static_cast<unsigned>(characters[k].first));
                map += "> <";
                appendHex4(map, characters[k].second);
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        stream(w.unicode, map, files.get());
        return w;
    }

    // A face: the font resource with the widths of its size.
    void writeFace(Face& face, const Written& file, std::string& resources) {
        // Each face is a Type0 font with its own CIDFontType2 descendant and widths, sharing the
        // file's descriptor, program and ToUnicode map; its /F name and object go into the
        // resources string.
        const uint32_t type0 = newObject(), cid = newObject();
        resources += "/F";
        appendInt(resources, face.number);
        resources += ' ';
        appendInt(resources, type0);
        resources += " 0 R ";
        beginObject(type0);
        out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + file.name + " /Encoding /Identity-H /DescendantFonts [";
        appendInt(out, cid);
        out += " 0 R] /ToUnicode ";
        appendInt(out, file.unicode);
        out += " 0 R >>\n";
        endObject();

        beginObject(cid);
        out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + file.name +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
        appendInt(out, file.descriptor);
        // With /DW 0 a glyph missing from /W has no width. Runs of consecutive glyphs with widths
        // become a start index and an array: widths for glyphs 3, 4, 5 and 9 give "3 [w3 w4 w5] 9
        // [w9] ".
        out += " 0 R /CIDToGIDMap /Identity /DW 0 /W [";
        const int count = static_cast<int>(face.widths.size());
        for (int g = 0; g < count; ++g) {
            if (std::isnan(face.widths[static_cast<size_t>(g)])) continue;
            int end = g;
            while (end + 1 < count && !std::isnan(face.widths[static_cast<size_t>(end + 1)])) ++end;
            appendInt(out, g);
            out += " [";
            for (int k = g; k <= end; ++k) {
                appendNumber(out, face.widths[static_cast<size_t>(k)]);
                out += k < end ? " " : "";
            }
            out += "] ";
            g = end;
        }
        out += "] >>\n";
        endObject();
    }

    // Closes the open page, then writes the fonts and faces, the resources, page tree, info and
    // catalog into their reserved numbers, then the cross-reference table and trailer, and gives
    // the sink everything left.
    void finish() {
        closePage();
        std::string resources = "<< /ProcSet [/PDF /Text] /Font << ";
        std::vector<Written> written;
        for (auto& f : fonts) written.push_back(writeFont(*f));
        // written is indexed by each face's file number, the file's index in fonts.
        for (auto& face : faces) writeFace(*face, written[static_cast<size_t>(face->file->number)], resources);
        resources += ">> >>\n";
        beginObject(kResources);
        out += resources;
        endObject();

        beginObject(kPages);
        out += "<< /Type /Pages /Count ";
        appendInt(out, static_cast<long long>(pageObjects.size()));
        out += " /Kids [";
        for (size_t i = 0; i < pageObjects.size(); ++i) {
            appendInt(out, pageObjects[i]);
            // A line break after every tenth kid keeps lines short, and flushing in the loop keeps
            // out small for many pages.
            out += (i % 10 == 9) ? " 0 R\n" : " 0 R ";
            flush(false);
        }
        out += "] >>\n";
        endObject();

        beginObject(kInfo);
        out += "<< /Title " + textString(settings.title) + " /Creator " + textString(settings.creator) +
               " /Producer " + textString(settings.creator) + " >>\n";
        endObject();

        beginObject(kCatalog);
        out += "<< /Type /Catalog /Pages 2 0 R >>\n";
        endObject();

        // startxref points to this offset, where the cross-reference table begins.
        const uint64_t xref = position();
        out += "xref\n0 ";
        appendInt(out, static_cast<long long>(offsets.size()));
        // Entry 0 heads the free list with generation 65535; every other object is in use. Each
        // entry is exactly 20 bytes: ten offset digits, five generation digits, n, a space and a
        // line feed.
        out += "\n0000000000 65535 f \n";
        for (size_t i = 1; i < offsets.size(); ++i) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets[i]));
            out += entry;
            flush(false);
        }
        out += "trailer\n<< /Size ";
        appendInt(out, static_cast<long long>(offsets.size()));
        out += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
        appendInt(out, static_cast<long long>(xref));
        out += "\n%%EOF\n";
        flush(true);
    }
};

Document::Document(Sink sink, Settings settings) : d(std::make_unique<Impl>(std::move(sink), std::move(settings))) {}
Document::~Document() = default;

void Document::glyphs(const QRawFont& font, QPointF origin, const QList<quint32>& indexes,
                      const QList<QPointF>& positions) {
    d->glyphs(font, origin, indexes, positions);
}

void Document::line(double x1, double y1, double x2, double y2, double width) { d->line(x1, y1, x2, y2, width); }

// Closes the open page, even an empty one, before opening the next.
void Document::newPage() {
    d->closePage();
    d->openPage();
}

void Document::finish() { d->finish(); }

// Closed pages plus the open one, which finish would also write.
int Document::pages() const { return static_cast<int>(d->pageObjects.size()) + (d->pageOpen ? 1 : 0); }

}  // namespace platform::pdf
