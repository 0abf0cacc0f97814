#include "documentprinter.h"

#include "dosface.h"
#include "dosglyphs.h"
#include "glyphpainter.h"
#include "messagetexts.h"
#include "printqueue.h"
#include "scrivoraerror.h"
#include "textlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// Draws the pages on `printer`; false when `progress` cancelled.
bool drawPages(const Document& doc, int screenPixelSize, QPagedPaintDevice* printer,
               const PrintProgress& progress) {
    QPainter p;
    if (!printer || !p.begin(printer))
        throw ScrivoraError(messagetexts::CannotStartPrinting);
    const int pixelSize =
        std::max(1, int(std::lround(screenPixelSize * printer->logicalDpiY() / 96.0)));
    const QFont font = dosface::dosFont(pixelSize);
    p.setFont(font);
    const glyphpainter::CellMetrics cell = glyphpainter::cellMetrics(font, printer);
    const int columns = std::max(1, printer->width() / cell.width);
    const int rows = std::max(1, printer->height() / cell.height);

    // Each glyph's text, and its offset to sit centred in its cell, worked out once.
    std::array<QString, 256> text;
    std::array<int, 256> dx{};
    const QFontMetrics fm(font, printer);
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = dosglyphs::toUnicode(std::uint8_t(b));
        if (dosglyphs::isBlankGlyph(ch) || b == '\t' || glyphpainter::isGeometric(ch))
            continue;
        text[std::size_t(b)] = QString::fromUcs4(&ch, 1);
        dx[std::size_t(b)] = (cell.width - fm.horizontalAdvance(text[std::size_t(b)])) / 2;
    }
    p.setPen(Qt::black);

    int row = 0;
    const auto newRow = [&] {
        if (++row == rows) {
            if (!printer->newPage())
                throw ScrivoraError(messagetexts::PrintingFailed);
            row = 0;
        }
    };
    // Progress is told after every 64 KiB drawn, so a cancel is seen soon.
    constexpr Position kReportEvery = 64 * 1024;
    const Position total = std::max<Position>(1, doc.length());
    Position drawn = 0;
    Position nextReport = kReportEvery;
    const auto goOn = [&](Position n) {
        drawn += n;
        if (!progress || drawn < nextReport)
            return true;
        nextReport = drawn + kReportEvery;
        return progress(double(drawn) / double(total));
    };

    std::string buf;
    const Line lines = doc.lineCount();
    for (Line line(0); line < lines; ++line) {
        if (line > Line(0))
            newRow();
        const Position end = doc.lineEnd(line);
        Column col = 0;
        for (Position pos = doc.lineStart(line); pos < end;) {
            const Position n = std::min<Position>(65536, end - pos);
            buf.resize(std::size_t(n));
            doc.copy(pos, n, buf.data());
            pos += n;
            if (!goOn(n))
                return false;
            for (char c : buf) {
                const auto b = std::uint8_t(c);
                Column next = textlayout::columnAfter(col, b);
                if (next > columns && col > 0) {
                    newRow();
                    col = 0;
                    next = textlayout::columnAfter(0, b);
                }
                const QPoint origin(int(col) * cell.width, row * cell.height);
                const char32_t ch = dosglyphs::toUnicode(b);
                if (glyphpainter::isGeometric(ch)) {
                    glyphpainter::drawGeometric(p, QRect(origin, QSize(cell.width, cell.height)),
                                                ch, Qt::black);
                } else if (!text[b].isEmpty()) {
                    p.drawText(QPoint(origin.x() + dx[b], origin.y() + cell.ascent), text[b]);
                }
                col = next;
            }
        }
    }
    if (!p.end())
        throw ScrivoraError(messagetexts::PrintingFailed);
    return true;
}

} // namespace

bool printDocument(const Document& doc, int screenPixelSize, QPrinter* printer,
                   const PrintProgress& progress) {
    if (!printer || printer->outputFormat() != QPrinter::NativeFormat ||
        !printer->outputFileName().isEmpty())
        return drawPages(doc, screenPixelSize, printer, progress);
    // A queue: drawing takes nearly all the time, the file then goes to the local scheduler.
    constexpr double kDrawn = 0.9;
    PrintQueueJob job(*printer);
    if (!drawPages(doc, screenPixelSize, job.pages(),
                   [&](double f) { return !progress || progress(f * kDrawn); }))
        return false;
    return job.send([&](double f) { return !progress || progress(kDrawn + f * (1 - kDrawn)); });
}
