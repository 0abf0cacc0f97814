// The view's reports turned into repaints of the viewport and the scroll bars following it;
// the layout's refinement run in idle slices.
#include "editorview.h"

#include <QAbstractScrollArea>

#include <chrono>

EditorView::EditorView(QAbstractScrollArea* area, EditorCore& core) : area_(area), state_(core) {
    state_.setListener(this);
    refineTimer_.setParent(area_);
    refineTimer_.setSingleShot(true);
    // A millisecond apart, so that input and painting wait behind one slice at most; the
    // slices are short (refineLayout) because a key or a resize often waits behind one.
    refineTimer_.setInterval(1);
    QObject::connect(&refineTimer_, &QTimer::timeout, area_, [this] { refineLayout(); });
}

void EditorView::setCell(const glyphpainter::CellMetrics& cell) {
    cell_ = cell;
    resized(); // the viewport may have changed size before it was ever shown
    state_.setCell(cell.width, cell.height);
}

void EditorView::resized() {
    const QSize size = area_->viewport()->size();
    state_.resize(size.width(), size.height());
}

QRect EditorView::caretRect(Position pos) const {
    const ViewState::Box box = state_.caretBox(pos);
    return box.empty() ? QRect() : QRect(box.x, box.y, box.width, box.height);
}

void EditorView::repaintRows(int first, int last) {
    area_->viewport()->update(QRect(0, first * cell_.height, area_->viewport()->width(),
                                    (last - first + 1) * cell_.height));
}

void EditorView::repaintAll() {
    area_->viewport()->update();
}

void EditorView::scrolled() {
    // Rows of a new wrap width are walked once the width has rested: a window being dragged,
    // or zoomed key after key, changes it many times, and each change restarts the walk.
    const Column width = layout().wrapWidth();
    if (width != wrapWidth_) {
        wrapWidth_ = width;
        if (width != 0 && state_.refining())
            refineTimer_.start(100);
    }
    if (!refineTimer_.isActive() && state_.refining())
        refineTimer_.start(1);
    if (scrolled_)
        scrolled_();
}

void EditorView::refineLayout() {
    if (state_.refine(std::chrono::milliseconds(1)))
        refineTimer_.start(1);
}
