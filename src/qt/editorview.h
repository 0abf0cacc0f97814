// EditorView: which part of the document the editor shows, and where its bytes fall on the
// widget's grid of cells: the first row, the first column, the font and cell, the mapping
// between rows and byte offsets, keeping the caret in view, and the scroll bars.
//
// The first row is a byte offset (the start of a visual line); visual lines are found from it
// on demand by TextLayout, so that neither painting nor scrolling ever lays out more than the
// screen. The vertical scroll bar is proportional to that offset, which keeps it meaningful
// even for one line of hundreds of megabytes.
#pragma once

#include "document.h"
#include "glyphpainter.h"
#include "textlayout.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <string_view>

class QAbstractScrollArea;

class EditorView {
public:
    // Shows `doc` as `layout` lays it out, in `area`'s viewport and scroll bars; `caret` is
    // the caret's byte offset, read whenever the view needs it.
    EditorView(QAbstractScrollArea* area, const Document& doc, TextLayout& layout,
               const Position& caret);
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    const Document& document() const { return doc_; }
    const TextLayout& layout() const { return layout_; }

    // --- Font and cell
    int pointSize() const { return pointSize_; }
    // Any integer is kept; the font drawn is clamped to a sane pixel size.
    void setPointSize(int points);
    // Takes the font again for the current screen and style.
    void applyFont();
    // The face drawn, chosen again at each font change; font() is its outline font.
    const dosface::Face& face() const { return face_; }
    const QFont& font() const { return face_.font; }
    const glyphpainter::CellMetrics& cell() const { return cell_; }
    // The pixel size drawn for `points` at `dpi`.
    static int pixelSize(int points, double dpi);
    // The cell that `points` would give, without taking that size.
    glyphpainter::CellMetrics cellFor(int points) const;

    // --- The grid
    int fullRows() const;    // rows wholly inside the viewport (at least 1)
    int visibleRows() const; // rows at least partly inside it (at least 1)
    Column viewColumns() const;

    // --- First row and first column
    Position top() const { return top_; }
    // The first visible column; always 0 with wrap on.
    Column firstColumn() const { return wrap_ ? 0 : hcol_; }
    bool wrap() const { return wrap_; }
    // Turns wrapping on or off, keeping the caret's line on the same screen row.
    void setWrap(bool on);
    // Shows the visual line holding `pos` first, or as near as the end allows.
    void setTop(Position pos);
    void scrollRows(int rows);
    // Moves the first column by `delta` (not below 0); nothing with wrap on.
    void scrollColumns(Column delta);
    // The last possible first row: the one that shows the document's end on the last full row.
    Position maxTop();

    // --- Rows and positions
    // The screen row of the visual line holding `pos`: -1 above the view, visibleRows()
    // below. `vlOut` receives that visual line when it is on screen.
    int rowOf(Position pos, VisualLine* vlOut = nullptr) const;
    // The position nearest to a point of the viewport (rows above and below it included).
    Position positionAt(QPoint point) const;
    // The caret's cell in the viewport; null when it is off screen. A thin bar at the cell's
    // left edge, or with the block caret the whole cell.
    QRect caretRect() const;
    bool blockCaret() const { return blockCaret_; }
    void setBlockCaret(bool on);

    // --- Keeping the caret in view, and the scroll bars
    void ensureCaretVisible();
    void updateScrollBars();
    // The vertical bar's actions, and a move of either bar's value.
    void onScrollAction(int action);
    void scrollBarsMoved(bool horizontal);
    // After the viewport changed size.
    void resized();

    // --- Repainting
    // Repaints the rows showing the bytes from `from` to `to`.
    void updatePositions(Position from, Position to);
    void updateAll();

    // --- The caret's blink
    bool caretShown() const { return caretShown_; }
    void restartBlink();
    void stopBlink();

    // --- What changed: the one place the view learns of changes to the bytes.
    // After an edit, undo or redo that made `change` and took the document from revision
    // `before`: keeps the text under the first row where it was and repaints what changed.
    void edited(const Change& change, std::uint64_t before);
    // Back to the document's start (after it was emptied).
    void scrollToStart();
    // After the document was replaced by another.
    void documentReplaced();

private:
    void updateWrapWidth();
    void keepTopInDocument();
    int valueForTop(Position t);
    Position topForValue(int value);

    QAbstractScrollArea* area_;
    const Document& doc_;
    TextLayout& layout_;
    const Position& caret_;

    Position top_ = 0; // start of the first visible visual line
    Column hcol_ = 0;  // first visible column (wrap off)
    bool wrap_ = false;
    bool syncingScrollBars_ = false;

    // The bottom-most top, cached for the document revision, wrap width and rows it was
    // computed for.
    struct {
        Position value = -1;
        std::uint64_t revision = 0;
        Column width = 0;
        int rows = 0;
        std::uint64_t epoch = 0;
    } maxTopCache_;
    std::uint64_t epoch_ = 0; // grows when the document is replaced

    int pointSize_ = 10;
    dosface::Face face_;
    glyphpainter::CellMetrics cell_;

    bool caretShown_ = true;
    bool blockCaret_ = false;
    // A child of the area named "caretBlinkTimer", which the idle benchmark ticks by hand. It
    // goes with the view, which goes before the area.
    QTimer blinkTimer_;
};
