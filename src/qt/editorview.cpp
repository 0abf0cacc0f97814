// Which rows and columns of the document the editor shows: the first row kept on the text
// through edits and wrapping, rows mapped to byte offsets and back by walking the layout from
// the first row, and the caret brought into view.
#include "editorview.h"

#include "rowwalk.h"
#include "wordmotion.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <chrono>

EditorView::EditorView(QAbstractScrollArea* area, EditorCore& core) : area_(area), core_(core) {
    refineTimer_.setParent(area_);
    refineTimer_.setSingleShot(true);
    // A millisecond apart, so that input and painting wait behind one slice at most; the
    // slices are short (refineLayout) because a key or a resize often waits behind one.
    refineTimer_.setInterval(1);
    QObject::connect(&refineTimer_, &QTimer::timeout, area_, [this] { refineLayout(); });
}

// ----------------------------------------------------------------------------------------
// The cell

void EditorView::setCell(const glyphpainter::CellMetrics& cell) {
    cell_ = cell;
    updateWrapWidth();
    setTop(top_);
    ensureCaretVisible();
    updateAll();
}

void EditorView::updateWrapWidth() {
    const Column before = layout().wrapWidth();
    core_.setWrapWidth(wrap_ ? viewColumns() : 0);
    // Rows of a new width are walked once the width has rested: a window being dragged, or
    // zoomed key after key, changes it many times, and each change restarts the walk.
    if (layout().wrapWidth() != before && layout().wrapWidth() != 0)
        refineTimer_.start(100);
    top_ = layout().lineAt(top_).start;
    if (wrap_)
        hcol_ = 0;
}

// ----------------------------------------------------------------------------------------
// The grid

int EditorView::fullRows() const {
    return std::max(1, area_->viewport()->height() / cell_.height);
}

int EditorView::visibleRows() const {
    return std::max(1, (area_->viewport()->height() + cell_.height - 1) / cell_.height);
}

Column EditorView::viewColumns() const {
    return std::max(1, area_->viewport()->width() / cell_.width);
}

// ----------------------------------------------------------------------------------------
// First row and first column

void EditorView::setWrap(bool on) {
    if (on == wrap_)
        return;
    // Keep the caret's line on the same screen row (or bring it into view).
    int row = rowOf(core_.caret());
    if (row < 0 || row >= fullRows())
        row = 0;
    wrap_ = on;
    hcol_ = 0;
    updateWrapWidth();
    VisualLine vl = layout().lineAt(core_.caret());
    walkRows(layout(), vl, -row);
    top_ = vl.start;
    setTop(vl.start);
    ensureCaretVisible();
    updateAll();
}

Position EditorView::maxTop() {
    auto& c = maxTopCache_;
    const int rows = fullRows();
    if (c.value >= 0 && c.revision == document().revision() && c.width == layout().wrapWidth() &&
        c.rows == rows && c.epoch == epoch_)
        return c.value;
    VisualLine vl = layout().last();
    walkRows(layout(), vl, -(rows - 1));
    c = {vl.start, document().revision(), layout().wrapWidth(), rows, epoch_};
    return c.value;
}

void EditorView::setTop(Position pos) {
    pos = std::clamp<Position>(pos, 0, document().length());
    const Position t = std::min(layout().lineAt(pos).start, maxTop());
    if (t != top_) {
        top_ = t;
        updateAll();
    }
    scrolled();
}

void EditorView::scrollRows(int rows) {
    VisualLine vl = layout().lineAt(top_);
    walkRows(layout(), vl, rows, maxTop());
    setTop(vl.start);
}

void EditorView::setFirstColumn(Column column) {
    hcol_ = std::max<Column>(0, column);
}

void EditorView::scrollColumns(Column delta) {
    if (wrap_)
        return;
    hcol_ = std::max<Column>(0, hcol_ + delta);
    scrolled();
    updateAll();
}

// ----------------------------------------------------------------------------------------
// Rows and positions

int EditorView::rowOf(Position pos, VisualLine* vlOut) const {
    if (pos < top_)
        return -1;
    const VisualLine target = layout().lineAt(pos);
    VisualLine vl = layout().lineAt(top_);
    const int rows = visibleRows();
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

Position EditorView::positionAt(QPoint point) const {
    int row = point.y() >= 0 ? point.y() / cell_.height
                             : -((-point.y() + cell_.height - 1) / cell_.height);
    VisualLine vl = layout().lineAt(top_);
    walkRows(layout(), vl, row);
    const double col = double(point.x()) / cell_.width + double(firstColumn());
    return wordmotion::normalize(document(), layout().positionNear(vl, col));
}

QRect EditorView::caretRect(Position pos) const {
    VisualLine vl;
    const int row = rowOf(pos, &vl);
    if (row < 0 || row >= visibleRows())
        return {};
    const Column col = layout().columnOf(vl, pos) - firstColumn();
    if (col < 0 || col > viewColumns() + 1)
        return {};
    const int w = core_.overwriteMode() ? cell_.width : std::max(1, cell_.width / 8);
    return QRect(int(col) * cell_.width, row * cell_.height, w, cell_.height);
}

// ----------------------------------------------------------------------------------------
// Keeping the caret in view

void EditorView::ensureCaretVisible() {
    const VisualLine cvl = layout().lineAt(core_.caret());
    if (cvl.start < top_) {
        setTop(cvl.start);
    } else {
        // Is the caret's line within the fully visible rows? Walk at most one screen.
        VisualLine vl = layout().lineAt(top_);
        const int rows = fullRows();
        bool visible = false;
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
            walkRows(layout(), t, -(rows - 1));
            setTop(t.start);
        }
    }
    if (!wrap_) {
        const Column col = layout().columnOf(cvl, core_.caret());
        const Column cols = viewColumns();
        const Column margin = std::min<Column>(8, cols / 4);
        Column h = hcol_;
        if (col < hcol_)
            h = std::max<Column>(0, col - margin);
        else if (col >= hcol_ + cols)
            h = col - cols + 1 + margin;
        if (h != hcol_) {
            hcol_ = h;
            updateAll();
        }
    }
    scrolled();
}

void EditorView::resized() {
    updateWrapWidth();
    setTop(top_);
}

// ----------------------------------------------------------------------------------------
// Repainting

void EditorView::updatePositions(Position from, Position to) {
    const int rows = visibleRows();
    const int first = from < top_ ? 0 : rowOf(from);
    if (first >= rows)
        return;
    int last = to < top_ ? -1 : rowOf(to);
    if (last < 0)
        return;
    last = std::min(last, rows - 1);
    const QRect r(0, first * cell_.height, area_->viewport()->width(),
                  (last - first + 1) * cell_.height);
    area_->viewport()->update(r);
}

void EditorView::updateAll() {
    area_->viewport()->update();
}

// ----------------------------------------------------------------------------------------
// What changed

void EditorView::edited(const Change& change) {
    if (change.empty())
        return;
    // Keep the text under the first row where it was.
    const Position start = change.position;
    if (top_ > start)
        top_ = top_ >= start + change.removed ? top_ - change.removed + change.inserted : start;
    keepTopInDocument();
    if (change.linesAdded != change.linesRemoved)
        updateAll(); // the lines below move up or down
    else if (!wrap_)
        updatePositions(start, start + change.inserted); // the changed lines only
    else
        updatePositions(start, document().length()); // the rest of the line may rewrap
}

void EditorView::documentReplaced() {
    ++epoch_;
    top_ = 0;
    hcol_ = 0;
    scrolled();
    updateAll();
}

// One idle slice of the layout's walk; when rows on which the view stands changed, the first
// row is taken again where the text under it now starts its row.
void EditorView::refineLayout() {
    if (layout().refine(std::chrono::milliseconds(1))) {
        maxTopCache_.value = -1;
        keepTopInDocument();
        scrolled();
        updateAll();
    }
    if (!layout().settled())
        refineTimer_.start(1);
}

// The first row at the start of a visual line, and no further down than the end allows.
void EditorView::keepTopInDocument() {
    top_ = layout().lineAt(std::min(top_, document().length())).start;
    if (top_ > maxTop())
        top_ = maxTop();
}
