/*
 * Prints a document by having PrintLayout split it into page rows and drawing each byte's DOS
 * glyph in its own cell on a paged device. printDocument chooses the route. A null printer, a
 * non-native output format or a printer with an output file name is drawn on directly. Any other
 * printer gets its pages drawn into a PrintQueueJob, which is then sent. drawPages scales the font
 * to the printer's resolution, measures one cell and derives the columns and rows of a page from
 * it, then reports progress and honours a cancel while drawing.
 */
#include "documentprinter.h"

#include "dosface.h"
#include "dosglyphs.h"
#include "glyphpainter.h"
#include "messagetexts.h"
#include "printlayout.h"
#include "printqueue.h"
#include "scrivoraerror.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Draws the pages on `printer`; false when `progress` cancelled.
bool drawPages(const Document& doc, int screenPixelSize, QPagedPaintDevice* printer,
               const PrintProgress& progress) {
    QPainter p;
    if (!printer || !p.begin(printer))
        throw ScrivoraError(messagetexts::CannotStartPrinting);
    // The screen size is given at 96 dpi, so it is rescaled to the printer's dpi: 16 px on a 600
    // dpi printer gives lround(16 * 600 / 96) = 100 px, and never less than 1.
    const int pixelSize =
        std::max(1, int(std::lround(screenPixelSize * printer->logicalDpiY() / 96.0)));
    const QFont font = dosface::dosFont(pixelSize);
    p.setFont(font);
    const glyphpainter::CellMetrics cell = glyphpainter::cellMetrics(font, printer);
    // Columns and rows are at least 1, so a cell larger than the page still gives a one-cell grid.
    const int columns = std::max(1, printer->width() / cell.width);
    const int rows = std::max(1, printer->height() / cell.height);

    // Each glyph's text, and its offset to sit centred in its cell, worked out once.
    std::array<QString, 256> text;
    std::array<int, 256> dx{};
    const QFontMetrics fm(font, printer);
    // Blank glyphs, TAB and geometric glyphs keep an empty text, so the loop below draws none of
    // them as text; dx centres the rest, e.g. a 10 px cell and an 8 px advance give 1.
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = dosglyphs::toUnicode(std::uint8_t(b));
        if (dosglyphs::isBlankGlyph(ch) || b == '\t' || glyphpainter::isGeometric(ch))
            continue;
        text[std::size_t(b)] = QString::fromUcs4(&ch, 1);
        dx[std::size_t(b)] = (cell.width - fm.horizontalAdvance(text[std::size_t(b)])) / 2;
    }
    p.setPen(Qt::black);

    // Progress is told after every 64 KiB printed, so a cancel is seen soon.
    constexpr Position kReportEvery = 64 * 1024;
    // At least 1, so an empty document never divides by zero.
    const Position total = std::max<Position>(1, doc.length());
    Position nextReport = kReportEvery;

    PrintLayout layout(doc, {columns, rows});
    PrintLayout::Row row;
    // page starts at 0, so the first page needs no newPage(); each later change of row.page starts
    // exactly one new page.
    for (std::int64_t page = 0; layout.next(row);) {
        // The next report falls 64 KiB after this row's start: a row at 70000 sets it to 135536.
        if (row.start >= nextReport && progress) {
            nextReport = row.start + kReportEvery;
            if (!progress(double(row.start) / double(total)))
                return false;
        }
        if (row.page != page) {
            if (!printer->newPage())
                throw ScrivoraError(messagetexts::PrintingFailed);
            page = row.page;
        }
        // row.row counts rows within the current page, so y restarts at 0 on every page.
        const int y = row.row * cell.height;
        for (std::size_t col = 0; col < row.cells.size(); ++col) {
            const auto b = std::uint8_t(row.cells[col]);
            if (b == '\t') // a TAB's cells are blank
                continue;
            const QPoint origin(int(col) * cell.width, y);
            const char32_t ch = dosglyphs::toUnicode(b);
            if (glyphpainter::isGeometric(ch)) {
                glyphpainter::drawGeometric(p, QRect(origin, QSize(cell.width, cell.height)), ch,
                                            Qt::black);
            } else if (!text[b].isEmpty()) {
                p.drawText(QPoint(origin.x() + dx[b], origin.y() + cell.ascent), text[b]);
            }
        }
    }
    // A failure at the end is reported as PrintingFailed even after every page was drawn.
    if (!p.end())
        throw ScrivoraError(messagetexts::PrintingFailed);
    return true;
}

} // namespace

bool printDocument(const Document& doc, int screenPixelSize, QPrinter* printer,
                   const PrintProgress& progress) {
    // This route has no queue job, so progress is passed through unscaled.
    if (!printer || printer->outputFormat() != QPrinter::NativeFormat ||
        !printer->outputFileName().isEmpty())
        return drawPages(doc, screenPixelSize, printer, progress);
    // A queue: drawing takes nearly all the time, the file then goes to the local scheduler.
    constexpr double kDrawn = 0.9;
    // Drawing maps to 0 to 0.9 of the progress and sending to 0.9 to 1, so half sent shows 0.95.
    // Without a callback the lambdas always return true.
    PrintQueueJob job(*printer);
    // A cancel returns before send(), so the job is never sent.
    if (!drawPages(doc, screenPixelSize, job.pages(),
                   [&](double f) { return !progress || progress(f * kDrawn); }))
        return false;
    return job.send([&](double f) { return !progress || progress(kDrawn + f * (1 - kDrawn)); });
}
