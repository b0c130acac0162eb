// Reads back the PDFs that the lists write, through poppler's tools (an
// independent reader): the words with their boxes (pdftotext -bbox), the
// printed lines rebuilt from them, the page sizes (pdfinfo) and the fonts
// (pdffonts).
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace pdf_reader {

struct Word {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
    // The words of one printed line joined by single blanks, top to bottom.
    QStringList lines() const {
        std::vector<Word> sorted = words;
        std::sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) {
            if (std::abs(a.yMin - b.yMin) > 1.0) return a.yMin < b.yMin;
            return a.xMin < b.xMin;
        });
        QStringList out;
        double lineTop = -1e9;
        QString current;
        for (const Word& w : sorted) {
            if (std::abs(w.yMin - lineTop) > 1.0) {
                if (!current.isEmpty()) out << current;
                current = w.text;
                lineTop = w.yMin;
            } else {
                current += QLatin1Char(' ') + w.text;
            }
        }
        if (!current.isEmpty()) out << current;
        return out;
    }
    // The top of the first word that reads text; -1 when there is none.
    double topOf(const QString& text) const {
        for (const Word& w : words)
            if (w.text == text) return w.yMin;
        return -1;
    }
};

inline QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
    QProcess p;
    p.start(program, arguments);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString unescape(QString s) {
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// Every page with its words; empty when the file cannot be read.
inline std::vector<Page> read(const QString& path) {
    bool ok = false;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &ok);
    std::vector<Page> pages;
    if (!ok) return pages;
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|"
                       "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.empty()) {
            pages.back().words.push_back({m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
                                          m.captured(6).toDouble(), unescape(m.captured(7))});
        }
    }
    return pages;
}

// pdfinfo's "Page size" of each page, e.g. "595.276 x 841.89 pts (A4)".
inline QStringList pageSizes(const QString& path) {
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("100000"), path});
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("Page +[0-9]+ size: +(.*)"));
    for (auto it = size.globalMatch(info); it.hasNext();) sizes << it.next().captured(1).trimmed();
    return sizes;
}

// pdffonts' table without its two heading lines.
inline QStringList fonts(const QString& path) {
    QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(2);
}

}  // namespace pdf_reader
