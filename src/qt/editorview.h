// EditorView: which part of the document the editor shows, and where its bytes fall on the
// widget's grid of cells: the first row, the first column, the mapping between rows and byte
// offsets, and keeping the caret in view. The cell's size comes from the editor's font
// (EditorFont); the scroll bars follow the view (EditorScrollBars).
//
// The first row is a byte offset (the start of a visual line); visual lines are found from it
// on demand by TextLayout, so that neither painting nor scrolling ever lays out more than the
// screen. The vertical scroll bar is proportional to that offset, which keeps it meaningful
// even for one line of hundreds of megabytes.
#pragma once

#include "editorcore.h"
#include "glyphpainter.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>

class QAbstractScrollArea;

class EditorView {
public:
    // Shows the editor `core` in `area`'s viewport and scroll bars; it sets the layout's wrap
    // width and reads the caret and the edit mode from the core.
    EditorView(QAbstractScrollArea* area, EditorCore& core);
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    const EditorCore& core() const { return core_; }
    const Document& document() const { return core_.document(); }
    const TextLayout& layout() const { return core_.layout(); }

    // --- The cell: column c is drawn at c * cell().width
    const glyphpainter::CellMetrics& cell() const { return cell_; }
    // After the font changed: the rows and the wrap width follow, the first row stays and the
    // caret stays in view.
    void setCell(const glyphpainter::CellMetrics& cell);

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
    // Sets the first column (not below 0), as a scroll bar does: no repaint, no report.
    void setFirstColumn(Column column);
    // The last possible first row: the one that shows the document's end on the last full row.
    Position maxTop();

    // --- Rows and positions
    // The screen row of the visual line holding `pos`: -1 above the view, visibleRows()
    // below. `vlOut` receives that visual line when it is on screen.
    int rowOf(Position pos, VisualLine* vlOut = nullptr) const;
    // The position nearest to a point of the viewport (rows above and below it included).
    Position positionAt(QPoint point) const;
    // The caret's cell in the viewport; null when it is off screen. A thin bar at the cell's
    // left edge, or in overwrite mode the whole cell. The second form: were the caret at `pos`.
    QRect caretRect() const { return caretRect(core_.caret()); }
    QRect caretRect(Position pos) const;

    // --- Keeping the caret in view
    void ensureCaretVisible();
    // After the viewport changed size.
    void resized();
    // `scrolled` is called after every change of the first row or column, or of what they
    // can reach, for the scroll bars to follow.
    void setScrolled(std::function<void()> scrolled) { scrolled_ = std::move(scrolled); }

    // --- Repainting
    // Repaints the rows showing the bytes from `from` to `to`.
    void updatePositions(Position from, Position to);
    void updateAll();

    // --- What changed: the one place the view learns of changes to the bytes.
    // After an edit, undo or redo that made `change`: keeps the text under the first row
    // where it was and repaints what changed.
    void edited(const Change& change);
    // After the document was replaced by another.
    void documentReplaced();

private:
    void updateWrapWidth();
    void refineLayout();
    void keepTopInDocument();
    void scrolled() {
        if (!refineTimer_.isActive() && !layout().settled())
            refineTimer_.start();
        if (scrolled_)
            scrolled_();
    }

    QAbstractScrollArea* area_;
    EditorCore& core_;

    Position top_ = 0; // start of the first visible visual line
    Column hcol_ = 0;  // first visible column (wrap off)
    bool wrap_ = false;
    std::function<void()> scrolled_;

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

    glyphpainter::CellMetrics cell_;
    // Puts exact rows in place of provisional ones (far into a long wrapped line) in idle
    // slices, and shows them.
    QTimer refineTimer_;
};
