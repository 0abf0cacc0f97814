// Which rows and columns of the document the editor shows: the first row kept on the text
// through edits and wrapping, rows mapped to byte offsets and back by walking the layout from
// the first row, the caret brought into view, and the scroll bars' numbers.
#include "viewstate.h"

#include "rowwalk.h"
#include "wordmotion.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// a * b / c without overflow, for a, b, c >= 0 and c > 0.
Position scaled(Position a, Position b, Position c) {
    // The product is formed in long double, so it cannot overflow Position; the cast back
    // truncates towards zero, e.g. a = 3, b = 1 << 30, c = 6 gives 536870912.
    return Position((long double)(a) * (long double)(b) / (long double)(c));
}

// Rows of `cell` pixels that `pixels` spans, rounded towards minus infinity (a point above
// the window is on a row above the first).
int floorRows(int pixels, int cell) {
    // Plain division would put pixels = -1 on row 0; here, with cell = 16, it gives -((1 + 15) /
    // 16) = -1, a row above the first.
    return pixels >= 0 ? pixels / cell : -((-pixels + cell - 1) / cell);
}

} // namespace

ViewState::ViewState(EditorCore& core) : core_(core) {
    // With wrap off this hands the layout a wrap width of 0 before any row is walked.
    updateWrapWidth();
}

// ----------------------------------------------------------------------------------------
// The grid

void ViewState::setCell(int width, int height) {
    // Cell sizes below 1 become 1, so the row and column counts and floorRows never divide by
    // zero.
    cellWidth_ = std::max(1, width);
    cellHeight_ = std::max(1, height);
    // The wrap width goes first because the column count changed; setTop then snaps top_ to a row
    // of the new layout and clamps it to the new maxTop().
    updateWrapWidth();
    setTop(top_);
    revealCaret();
    repaintAll();
}

void ViewState::resize(int width, int height) {
    // Negative sizes become 0; fullRows(), visibleRows() and columns() still give at least 1.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    updateWrapWidth();
    // setTop re-clamps top_ against maxTop(), which depends on fullRows(), and reports the change.
    setTop(top_);
}

int ViewState::fullRows() const {
    // Example: height 50 and cell 16 give 3 full rows, and visibleRows() gives 4, counting the
    // cut-off bottom row.
    return std::max(1, height_ / cellHeight_);
}

int ViewState::visibleRows() const {
    return std::max(1, (height_ + cellHeight_ - 1) / cellHeight_);
}

Column ViewState::columns() const {
    return std::max(1, width_ / cellWidth_);
}

int ViewState::pageRows() const {
    // Example: 3 full rows page by 2, so one row of the old screen stays in view.
    return std::max(1, fullRows() - 1);
}

void ViewState::updateWrapWidth() {
    core_.setWrapWidth(wrap_ ? columns() : 0);
    // A new wrap width moves visual line boundaries, so top_ is snapped to the start of the line
    // that now holds it; the min keeps it inside a shrunken document.
    top_ = layout().lineAt(std::min(top_, document().length())).start;
    if (wrap_)
        firstColumn_ = 0;
}

// ----------------------------------------------------------------------------------------
// First row and first column

void ViewState::setWrap(bool on) {
    if (on == wrap_)
        return;
    // Keep the caret's line on the same screen row (or bring it into view).
    int row = rowOf(core_.caret());
    if (row < 0 || row >= fullRows())
        row = 0;
    wrap_ = on;
    firstColumn_ = 0;
    updateWrapWidth();
    VisualLine vl = layout().lineAt(core_.caret());
    // Walks up `row` visual lines from the caret's line in the new layout, so the caret's line
    // lands on the screen row it had.
    walkRows(layout(), vl, -row);
    // top_ is set first, so setTop only clamps it against maxTop() and reports; the full repaint
    // comes at the end.
    top_ = vl.start;
    setTop(vl.start);
    revealCaret();
    repaintAll();
}

Position ViewState::maxTop() const {
    auto& c = maxTopCache_;
    const int rows = fullRows();
    // The cached value stands only while revision, wrap width, full rows and epoch all match; -1
    // marks it as never computed or dropped by refine().
    if (c.value >= 0 && c.revision == document().revision() && c.width == layout().wrapWidth() &&
        c.rows == rows && c.epoch == epoch_)
        return c.value;
    VisualLine vl = layout().last();
    // From the document's last visual line, rows - 1 lines up: with 3 full rows, 2 lines up, so
    // the end sits on the bottom full row.
    walkRows(layout(), vl, -(rows - 1));
    c.value = vl.start;
    c.revision = document().revision();
    c.width = layout().wrapWidth();
    c.rows = rows;
    c.epoch = epoch_;
    return c.value;
}

void ViewState::setTop(Position pos) {
    pos = std::clamp<Position>(pos, 0, document().length());
    // A position inside a visual line becomes that line's start, and never lies below maxTop().
    const Position t = std::min(layout().lineAt(pos).start, maxTop());
    if (t != top_) {
        top_ = t;
        repaintAll();
    }
    // Reported even when top_ did not move, since maxTop() and so the bars may have changed.
    scrolled();
}

void ViewState::scrollRows(int rows) {
    VisualLine vl = layout().lineAt(top_);
    // maxTop() is handed to walkRows as the bound for walking down, and setTop clamps again in any
    // case.
    walkRows(layout(), vl, rows, maxTop());
    setTop(vl.start);
}

void ViewState::scroll(Scroll action) {
    switch (action) {
    case Scroll::RowUp:
        scrollRows(-1);
        break;
    case Scroll::RowDown:
        scrollRows(1);
        break;
    case Scroll::PageUp:
        scrollRows(-pageRows());
        break;
    case Scroll::PageDown:
        scrollRows(pageRows());
        break;
    case Scroll::ToStart:
        setTop(0);
        break;
    case Scroll::ToEnd:
        setTop(maxTop());
        break;
    }
}

void ViewState::setFirstColumn(Column column) {
    firstColumn_ = std::max<Column>(0, column);
}

void ViewState::scrollColumns(Column delta) {
    // firstColumn() reads 0 with wrap on, so firstColumn_ is left alone.
    if (wrap_)
        return;
    firstColumn_ = std::max<Column>(0, firstColumn_ + delta);
    scrolled();
    repaintAll();
}

void ViewState::scrollTowards(int x, int y) {
    // Example with cell height 16: y = -40 scrolls up 1 + 2 = 3 rows; with height 400, y = 433
    // scrolls down 1 + 33 / 16 = 3 rows.
    if (y < 0)
        scrollRows(-1 - (-y) / cellHeight_);
    else if (y >= height_)
        scrollRows(1 + (y - height_) / cellHeight_);
    if (x < 0 || x >= width_) {
        // The same rule sideways: one column, plus one for each whole cell width past the edge.
        const Column step = 1 + std::abs(x < 0 ? x : x - width_) / cellWidth_;
        scrollColumns(x < 0 ? -step : step);
    }
}

int ViewState::wheelNotches(int angle) {
    constexpr int kNotch = 120;
    wheelRemainder_ += angle;
    // Division truncates towards zero: 60 then 60 make one notch with nothing left, and -180 makes
    // -1 notch keeping -60.
    const int notches = wheelRemainder_ / kNotch;
    wheelRemainder_ -= notches * kNotch;
    return notches;
}

void ViewState::wheelRows(int angle, int linesPerNotch) {
    if (const int notches = wheelNotches(angle); notches != 0)
        scrollRows(-notches * linesPerNotch);
}

void ViewState::wheelColumns(int angle) {
    // The angle is truncated to whole thirds of a notch and nothing is kept, so a turn below 40
    // scrolls nothing; 120 moves 3 columns left.
    scrollColumns(-(angle / 40));
}

// ----------------------------------------------------------------------------------------
// Cells and positions

int ViewState::rowOf(Position pos, VisualLine* vlOut) const {
    // Anything before top_ is above the view, and no rows are walked.
    if (pos < top_)
        return -1;
    const VisualLine target = layout().lineAt(pos);
    VisualLine vl = layout().lineAt(top_);
    const int rows = visibleRows();
    // At most visibleRows() lines are walked from top_, matching on line starts; a position not
    // reached, or past the layout's end, reads as below the view.
    for (int row = 0; row < rows; ++row) {
        if (vl.start == target.start) {
            if (vlOut)
                *vlOut = vl;
            return row;
        }
        if (!layout().next(vl))
            break;
    }
    return rows;
}

Position ViewState::positionAt(int row, double column) const {
    VisualLine vl = layout().lineAt(top_);
    // `row` may be negative or past the screen; the walk then reaches lines above or below it.
    walkRows(layout(), vl, row);
    // The screen column becomes a line column by adding the first column; normalize keeps the
    // result inside the document and off the middle of a CR LF pair.
    return wordmotion::normalize(document(),
                                 layout().positionNear(vl, column + double(firstColumn())));
}

Position ViewState::positionAtPoint(int x, int y) const {
    // floorRows puts points above the window on negative rows, while the column stays fractional.
    return positionAt(floorRows(y, cellHeight_), double(x) / cellWidth_);
}

bool ViewState::cellOf(Position pos, Cell& cell) const {
    VisualLine vl;
    const int row = rowOf(pos, &vl);
    // Covers both -1 (above) and visibleRows() (below).
    if (row < 0 || row >= visibleRows())
        return false;
    const Column col = layout().columnOf(vl, pos) - firstColumn();
    if (col < 0 || col > columns() + 1)
        return false;
    cell = {row, col};
    return true;
}

ViewState::Box ViewState::caretBox(Position pos, bool block) const {
    Cell cell;
    if (!cellOf(pos, cell))
        return {};
    // A bar is an eighth of a cell, at least one pixel: cell width 8 gives 1, 16 gives 2.
    const int w = block ? cellWidth_ : std::max(1, cellWidth_ / 8);
    return {int(cell.column) * cellWidth_, cell.row * cellHeight_, w, cellHeight_};
}

// ----------------------------------------------------------------------------------------
// Keeping the caret in view

void ViewState::revealCaret() {
    const Position caret = core_.caret();
    const VisualLine cvl = layout().lineAt(caret);
    if (cvl.start < top_) {
        // A caret line above the view becomes the first row.
        setTop(cvl.start);
    } else {
        // Is the caret's line within the full rows? Walk at most one screen.
        VisualLine vl = layout().lineAt(top_);
        const int rows = fullRows();
        bool visible = false;
        // Only full rows count, so a caret on the cut-off bottom row is scrolled into view.
        for (int row = 0; row < rows; ++row) {
            if (vl.start == cvl.start) {
                visible = true;
                break;
            }
            if (!layout().next(vl))
                break;
        }
        if (!visible) {
            VisualLine t = cvl;
            // The caret's line is put on the bottom full row, which is the least scrolling down.
            walkRows(layout(), t, -(rows - 1));
            setTop(t.start);
        }
    }
    if (!wrap_) {
        const Column col = layout().columnOf(cvl, caret);
        const Column cols = columns();
        // Example: 80 columns give a margin of 8, 20 columns give 5, and 3 columns give 0.
        const Column margin = std::min<Column>(8, cols / 4);
        Column h = firstColumn_;
        if (col < firstColumn_)
            h = std::max<Column>(0, col - margin);
        else if (col >= firstColumn_ + cols)
            h = col - cols + 1 + margin;
        if (h != firstColumn_) {
            firstColumn_ = h;
            repaintAll();
        }
    }
    // Reported even when nothing scrolled.
    scrolled();
}

// ----------------------------------------------------------------------------------------
// What changed

void ViewState::edited(const Change& change) {
    if (change.empty())
        return;
    // Keep the text under the first row where it was.
    const Position start = change.position;
    if (top_ > start)
        top_ = top_ >= start + change.removed ? top_ - change.removed + change.inserted : start;
    // The edit may have moved line boundaries or the end, so top_ is snapped and clamped again.
    keepTopInDocument();
    if (change.linesAdded != change.linesRemoved)
        repaintAll(); // the lines below move up or down
    else if (!wrap_)
        repaintPositions(start, start + change.inserted); // the changed lines only
    else
        repaintPositions(start, document().length()); // the rest of the line may rewrap
}

void ViewState::documentReplaced() {
    // A new epoch drops the cached maxTop() of the previous document.
    ++epoch_;
    top_ = 0;
    firstColumn_ = 0;
    scrolled();
    repaintAll();
}

void ViewState::repaintPositions(Position from, Position to) {
    const int rows = visibleRows();
    // rowOf gives visibleRows() for a position below the view, so `first >= rows` means nothing on
    // screen.
    const int first = from < top_ ? 0 : rowOf(from);
    if (first >= rows)
        return;
    int last = to < top_ ? -1 : rowOf(to);
    if (last < 0)
        return;
    // A range running past the bottom is cut to the last visible row.
    last = std::min(last, rows - 1);
    if (listener_)
        listener_->repaintRows(first, last);
}

bool ViewState::refine(std::chrono::microseconds budget) {
    if (layout().refine(budget)) {
        // Rows changed though revision and wrap width did not, so the cached maxTop() is dropped
        // by hand.
        maxTopCache_.value = -1;
        keepTopInDocument();
        scrolled();
        repaintAll();
    }
    return refining();
}

// The first row at the start of a visual line, and no further down than the end allows.
void ViewState::keepTopInDocument() {
    top_ = layout().lineAt(std::min(top_, document().length())).start;
    // maxTop() is cached, so the second call does not walk again.
    if (top_ > maxTop())
        top_ = maxTop();
}

void ViewState::scrolled() const {
    if (listener_)
        listener_->scrolled();
}

void ViewState::repaintAll() const {
    if (listener_)
        listener_->repaintAll();
}

// ----------------------------------------------------------------------------------------
// The scroll bars

int ViewState::barValueForTop(Position t) const {
    const Position m = maxTop();
    // A maximum top of 0 means the whole document fits and the bar has nothing to scroll.
    if (m <= 0)
        return 0;
    const Position range = std::min(m, kBarRange);
    // At most kBarRange steps: with m = 2^31 and t = 2^30 the value is 2^29; the min guards the
    // top end against rounding.
    return int(std::min<Position>(scaled(t, range, m), range));
}

Position ViewState::topForBarValue(int value) const {
    const Position m = maxTop();
    const Position range = std::min(m, kBarRange);
    if (range <= 0)
        return 0;
    // The inverse of barValueForTop: value 2^29 with range 2^30 and m = 2^31 gives top 2^30;
    // out-of-range values are clamped first.
    return scaled(std::clamp<Position>(value, 0, range), m, range);
}

ViewState::Bars ViewState::scrollBars() const {
    Bars bars{};
    const Position m = maxTop();
    const Position range = std::min(m, kBarRange);
    // The vertical thumb's size: the bytes on screen, in the bar's units; with wrap off the
    // widest row on screen sets the horizontal range.
    VisualLine vl = layout().lineAt(top_);
    Column widest = 0;
    const int rows = visibleRows();
    Position bottom = top_;
    for (int row = 0; row < rows; ++row) {
        if (!wrap_)
            widest = std::max(widest, layout().width(vl, false));
        bottom = vl.end;
        if (!layout().next(vl))
            break;
        // Each row that has a next line moves `bottom` to that line's start; where the layout
        // ends, the last line's end stays.
        bottom = vl.start;
    }
    // The bytes on screen, in bar units; the clamp keeps the page at least 1.
    const Position page = m > 0 ? scaled(bottom - top_, range, m) : 1;
    bars.vertical = {int(range), int(std::clamp<Position>(page, 1, kBarRange)),
                     barValueForTop(top_)};

    const Column cols = columns();
    if (wrap_) {
        // With wrap on the bar has range 0 and value 0, and a page of a screen's columns.
        bars.horizontal = {0, int(std::min<Column>(cols, INT_MAX)), 0};
        bars.horizontalShown = false;
        return bars;
    }
    // The caret's row counts too, so that a caret past the widest row can be scrolled to.
    const Position caret = core_.caret();
    const VisualLine cvl = layout().lineAt(caret);
    // Only a caret on a row now on screen widens the range.
    if (cvl.start >= top_ && cvl.start < bottom)
        widest = std::max(widest, layout().columnOf(cvl, caret));
    const Column first = firstColumn();
    // Not below the current first column, so a view scrolled past the widest row keeps its
    // position: widest 120 on 80 columns gives 41, but first column 60 gives 60.
    const Column hmax = std::max<Column>(widest + 1 - cols, first);
    bars.horizontal = {int(std::clamp<Column>(hmax, 0, INT_MAX)),
                       int(std::min<Column>(cols, INT_MAX)), int(std::min<Column>(first, INT_MAX))};
    bars.horizontalShown = bars.horizontal.range > 0;
    return bars;
}
