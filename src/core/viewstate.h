// ViewState: which part of the document an editor window shows, and where its bytes fall on
// the window's grid of cells. It holds the first row and the first column and keeps them on
// the text through edits, wrapping and a new document; brings the caret into view; scrolls by
// rows and pages; maps a point or a cell of the grid to a byte offset and back; and gives the
// scroll bars their range, page and value as numbers. A front end tells it the size of its
// window and of a cell in pixels and turns its events into these calls; it hears back through
// a Listener what to repaint, and draws.
//
// The first row is a byte offset (the start of a visual line); visual lines are found from it
// on demand by the layout, so that neither painting nor scrolling lays out more than the
// screen. The vertical scroll bar is proportional to that offset, which keeps it meaningful
// even for one line of hundreds of megabytes.
#pragma once

#include "editorcore.h"

#include <chrono>
#include <cstdint>

class ViewState {
public:
    // What the front end is told once the view's state is consistent again.
    class Listener {
    public:
        virtual ~Listener() = default;
        // Rows first to last (screen rows, first <= last) show something else now.
        virtual void repaintRows(int first, int last) = 0;
        virtual void repaintAll() = 0;
        // The first row or column changed, or what they can reach did: the scroll bars follow
        // (scrollBars()), and a layout not yet settled is refined in idle slices (refine()).
        virtual void scrolled() = 0;
    };

    // A rectangle in the window's pixels; empty when width or height is 0.
    struct Box {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool empty() const { return width <= 0 || height <= 0; }
        bool operator==(const Box&) const = default;
    };
    // A cell of the grid as shown: `row` 0 is the top row, `column` 0 the leftmost one.
    struct Cell {
        int row = 0;
        Column column = 0;
        bool operator==(const Cell&) const = default;
    };
    // One scroll bar in the units it counts in: values run from 0 to `range`.
    struct Bar {
        int range = 0;
        int page = 1;
        int value = 0;
        bool operator==(const Bar&) const = default;
    };
    struct Bars {
        Bar vertical;
        Bar horizontal;       // rows of columns; range 0 with wrap on
        bool horizontalShown; // never with wrap on; otherwise when it has a range
    };
    // The vertical bar counts at most this many steps; a longer document maps onto them.
    static constexpr Position kBarRange = Position(1) << 30;

    // What a scroll bar's arrows, its trough and its ends ask for.
    enum class Scroll { RowUp, RowDown, PageUp, PageDown, ToStart, ToEnd };

    // Shows `core`'s document; it sets the layout's wrap width.
    explicit ViewState(EditorCore& core);
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    void setListener(Listener* listener) { listener_ = listener; }
    const EditorCore& core() const { return core_; }
    const TextLayout& layout() const { return core_.layout(); }
    const Document& document() const { return core_.document(); }

    // --- The grid, in pixels: column c is drawn at x = c * cellWidth(), row r at
    // y = r * cellHeight().
    // After the font changed: the rows and the wrap width follow, the first row stays and the
    // caret stays in view.
    void setCell(int width, int height);
    // After the window's text area changed size: the wrap width follows, the first row stays
    // (as far as the end allows).
    void resize(int width, int height);
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int fullRows() const;    // rows wholly inside the window (at least 1)
    int visibleRows() const; // rows at least partly inside it (at least 1)
    Column columns() const;  // columns wholly inside it (at least 1)
    // The rows a page move or a page scroll goes by: a screen less one row.
    int pageRows() const;

    // --- First row and first column
    Position top() const { return top_; }
    // The first visible column; always 0 with wrap on.
    Column firstColumn() const { return wrap_ ? 0 : firstColumn_; }
    bool wrap() const { return wrap_; }
    // Turns wrapping on or off, keeping the caret's line on the same screen row.
    void setWrap(bool on);
    // Shows the visual line holding `pos` first, or as near as the end allows.
    void setTop(Position pos);
    // Down by `rows` rows (up when negative), no further than the end allows.
    void scrollRows(int rows);
    void scroll(Scroll action);
    // Moves the first column by `delta` (not below 0); nothing with wrap on.
    void scrollColumns(Column delta);
    // Sets the first column (not below 0), as the horizontal scroll bar does: no report.
    void setFirstColumn(Column column);
    // The last possible first row: the one that shows the document's end on the last full row.
    Position maxTop() const;
    // While the pointer is held at (x, y) outside the window (dragging a selection), one step
    // of scrolling towards it: the further past an edge, the more rows or columns.
    void scrollTowards(int x, int y);

    // --- The wheel. `angle` is in eighths of a degree, 120 a notch, positive when turned away
    // from the user (both platforms count so); a part of a notch is kept for the next turn.
    // The whole notches of this turn and the parts kept, for a front end that zooms with it.
    int wheelNotches(int angle);
    // Scrolls by `linesPerNotch` rows a whole notch, up when turned away from the user.
    void wheelRows(int angle, int linesPerNotch);
    // A sideways turn (or one with Shift): a column for every third of a notch, left when
    // positive.
    void wheelColumns(int angle);

    // --- Cells and positions
    // The screen row of the visual line holding `pos`: -1 above the view, visibleRows()
    // below. `vlOut` receives that visual line when it is on screen.
    int rowOf(Position pos, VisualLine* vlOut = nullptr) const;
    // The position whose cell boundary is nearest to `column` (a fractional screen column,
    // 0 at the left edge) on screen row `row` (rows above and below the screen included).
    Position positionAt(int row, double column) const;
    // The position nearest to a point of the window, in pixels (outside it included).
    Position positionAtPoint(int x, int y) const;
    // The cell where `pos` is drawn (the cell right of its boundary); false when that is off
    // screen (a column just past the right edge still counts, for a caret at a line's end).
    bool cellOf(Position pos, Cell& cell) const;
    // The caret's box at `pos`: a thin bar at the cell's left edge, or with `block` the whole
    // cell. Empty when it is off screen. Without `block` given, the shape follows overwrite
    // mode (a place where dragged text would go in is always a bar).
    Box caretBox(Position pos, bool block) const;
    Box caretBox(Position pos) const { return caretBox(pos, core_.overwriteMode()); }
    Box caretBox() const { return caretBox(core_.caret()); }

    // --- Keeping the caret in view
    // Scrolls as little as brings the caret's row within the full rows; with wrap off also
    // its column within the columns, with a margin of up to 8 columns (a quarter of the
    // window) on the side it came in from.
    void revealCaret();

    // --- What changed
    // After an edit, undo or redo that made `change`: keeps the text under the first row
    // where it was and repaints what changed.
    void edited(const Change& change);
    // After another document took the place of the last one: back to its start.
    void documentReplaced();
    // Repaints the rows showing the bytes from `from` to `to` (the selection moved ...).
    void repaintPositions(Position from, Position to);
    // One idle slice of about `budget` of the layout's walk over long wrapped lines; when
    // rows on which the view stands changed, the first row is taken again where the text
    // under it now starts its row. True while there is more to do.
    bool refine(std::chrono::microseconds budget);
    // Whether refine() has work (some rows found so far are provisional).
    bool refining() const { return !layout().settled(); }

    // --- The scroll bars as numbers
    Bars scrollBars() const;
    // The vertical bar's value for a first row, and the first row for a value.
    int barValueForTop(Position top) const;
    Position topForBarValue(int value) const;

private:
    void updateWrapWidth();
    void keepTopInDocument();
    void scrolled() const;
    void repaintAll() const;

    EditorCore& core_;
    Listener* listener_ = nullptr;

    int width_ = 0;
    int height_ = 0;
    int cellWidth_ = 8;
    int cellHeight_ = 16;

    Position top_ = 0;       // start of the first visible visual line
    Column firstColumn_ = 0; // first visible column (wrap off)
    bool wrap_ = false;
    int wheelRemainder_ = 0; // a turn of the wheel short of a notch

    // The bottom-most top, cached for the document revision, wrap width and rows it was
    // computed for.
    mutable struct {
        Position value = -1;
        std::uint64_t revision = 0;
        Column width = 0;
        int rows = 0;
        std::uint64_t epoch = 0;
    } maxTopCache_;
    std::uint64_t epoch_ = 0; // grows when the document is replaced
};
