/*
 * Paints the requested part of the viewport: it fills it with the base colour, takes a glyph atlas
 * in the text colour from the glyph cache, and takes a second one in the highlighted-text colour
 * only while the selection is non-empty. It then walks the visual lines from the view's top row
 * and paints each row inside the area, then the caret. Each row gets its selection background
 * first, then one glyph per byte, copied from the matching atlas. The cache lives in the painter,
 * so atlases carry over from one paint to the next.
 */
#include "editorpainter.h"

#include "editorview.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <string>

void EditorPainter::paint(QPainter& p, const QRect& area, const EditorView& view,
                          const dosface::Face& face, Position selStart, Position selEnd,
                          const QPalette& pal, qreal devicePixelRatio, bool caret) {
    p.fillRect(area, pal.color(QPalette::Base));
    const glyphpainter::CellMetrics& cell = view.cell();
    // The cache keeps several atlases, so both stay valid while painting. The selection's is
    // made only once something is selected: a window that starts has no use for it.
    auto& normal = glyphs_.atlas(face, cell, devicePixelRatio, pal.color(QPalette::Text));
    auto& selected = selStart < selEnd ? glyphs_.atlas(face, cell, devicePixelRatio,
                                                       pal.color(QPalette::HighlightedText))
                                       : normal;
    // Rows are whole cells. With a cell height of 16 and an area from y 40 to y 95, firstRow is 2
    // and lastRow is 5, and lastRow never passes the last visible row.
    const int firstRow = std::max(0, area.top() / cell.height);
    const int lastRow = std::min(view.state().visibleRows() - 1, area.bottom() / cell.height);
    const TextLayout& layout = view.layout();
    VisualLine vl = layout.lineAt(view.state().top());
    // The layout only steps one visual line at a time, so rows above firstRow are walked without
    // being painted. The walk ends early when the document has no more lines.
    for (int row = 0; row <= lastRow; ++row) {
        if (row >= firstRow)
            paintRow(p, view, vl, row * cell.height, selStart, selEnd, normal, selected,
                     pal.color(QPalette::Highlight));
        if (!layout.next(vl))
            break;
    }
    if (caret) {
        const QRect r = view.caretRect();
        // In overwrite mode a block that inverts the cell, so its glyph still shows.
        if (!r.isNull() && view.core().overwriteMode()) {
            // Difference against white inverts each pixel of the cell, so the glyph under the
            // block stays readable; the mode is reset so later painting blends normally.
            p.setCompositionMode(QPainter::CompositionMode_Difference);
            p.fillRect(r, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else if (!r.isNull()) {
            p.fillRect(r, pal.color(QPalette::Text));
        }
    }
}

void EditorPainter::paintRow(QPainter& p, const EditorView& view, const VisualLine& vl, int y,
                             Position ss, Position se, glyphpainter::GlyphAtlas& normal,
                             glyphpainter::GlyphAtlas& selected, const QColor& highlight) {
    const Document& doc = view.document();
    const TextLayout& layout = view.layout();
    const glyphpainter::CellMetrics& cell = view.cell();
    const Column h = view.state().firstColumn();
    const Column cols = view.state().columns() + 1;
    // The selection touches this line if it starts at or before the line's end and ends after its
    // start. A selection starting exactly at the end still counts, because the line break may be
    // selected.
    const bool hasSel = ss < se && ss <= vl.end && se > vl.start;
    if (hasSel) {
        const Column c0 = layout.columnOf(vl, std::max(ss, vl.start));
        Column c1 = layout.columnOf(vl, std::min(se, vl.end));
        // The break takes one extra column when the selection runs past a line that ends its
        // logical line and a byte follows. For "abc" with bytes 1 to 5 selected, the highlight
        // covers columns 1 to 4.
        if (se > vl.end && vl.end == vl.lineEnd && vl.lineEnd < doc.length())
            ++c1; // the line break is selected too
        // Columns are made relative to the first shown column and kept on screen. With h at 10 and
        // c0 at 4, x0 is 0.
        const Column x0 = std::clamp<Column>(c0 - h, 0, cols);
        const Column x1 = std::clamp<Column>(c1 - h, 0, cols);
        if (x1 > x0)
            p.fillRect(QRect(int(x0) * cell.width, y, int(x1 - x0) * cell.width, cell.height),
                       highlight);
    }
    // col can start below h; such bytes only advance col until it reaches h.
    auto [pos, col] = layout.seekColumn(vl, h);
    const Position n = std::min<Position>(vl.end - pos, cols + 1);
    if (n <= 0)
        return;
    // Most rows fit the stack buffer; a longer run is copied into the string instead.
    char buf[4096];
    std::string big;
    char* bytes = buf;
    if (n > Position(sizeof buf)) {
        big.resize(std::size_t(n));
        bytes = big.data();
    }
    doc.copy(pos, n, bytes);
    const QImage& normalImage = normal.image();
    const QImage& selectedImage = selected.image();
    // Stops at the copied bytes' end or at the right edge, h + cols.
    for (Position i = 0; i < n && col < h + cols; ++i) {
        const auto b = std::uint8_t(bytes[i]);
        const Column next = textlayout::columnAfter(col, b);
        // A tab draws nothing; it only moves col on through columnAfter.
        if (b != '\t' && col >= h) {
            const bool sel = hasSel && pos + i >= ss && pos + i < se;
            glyphpainter::GlyphAtlas& atlas = sel ? selected : normal;
            const QRect src = atlas.source(b);
            p.drawImage(QRectF(qreal(col - h) * cell.width, y, cell.width, cell.height),
                        sel ? selectedImage : normalImage, QRectF(src));
        }
        col = next;
    }
}
