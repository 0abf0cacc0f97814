// The scroll bars in step with the view. The vertical bar is proportional to the first row's
// byte offset, so it stays meaningful for one line of hundreds of megabytes; its range stops
// at kScrollRange and a larger document maps onto it.
#include "editorscrollbars.h"

#include "editorview.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

constexpr Position kScrollRange = Position(1) << 30;

// a * b / c without overflow, for a, b, c >= 0 and c > 0.
Position scaled(Position a, Position b, Position c) {
    return Position((long double)(a) * (long double)(b) / (long double)(c));
}

} // namespace

EditorScrollBars::EditorScrollBars(QAbstractScrollArea* area, EditorView& view)
    : area_(area), view_(view) {}

int EditorScrollBars::valueForTop(Position t) {
    const Position m = view_.maxTop();
    if (m <= 0)
        return 0;
    const Position range = std::min(m, kScrollRange);
    return int(std::min<Position>(scaled(t, range, m), range));
}

Position EditorScrollBars::topForValue(int value) {
    const Position m = view_.maxTop();
    const Position range = std::min(m, kScrollRange);
    if (range <= 0)
        return 0;
    return scaled(std::clamp<Position>(value, 0, range), m, range);
}

void EditorScrollBars::update() {
    if (syncing_)
        return;
    syncing_ = true;
    const Position top = view_.top();
    const bool wrap = view_.wrap();
    const TextLayout& layout = view_.layout();
    const Position caret = view_.core().caret();
    const Qt::ScrollBarPolicy policy = wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (area_->horizontalScrollBarPolicy() != policy)
        area_->setHorizontalScrollBarPolicy(policy);
    QScrollBar* vbar = area_->verticalScrollBar();
    const Position m = view_.maxTop();
    const Position range = std::min(m, kScrollRange);
    // The thumb's size: the bytes on screen, in the bar's units.
    VisualLine vl = layout.lineAt(top);
    Column widest = 0;
    const int rows = view_.visibleRows();
    Position bottom = top;
    for (int row = 0; row < rows; ++row) {
        if (!wrap)
            widest = std::max(widest, layout.width(vl, false));
        bottom = vl.end;
        if (!layout.next(vl))
            break;
        bottom = vl.start;
    }
    const Position page = m > 0 ? scaled(bottom - top, range, m) : 1;
    vbar->setRange(0, int(range));
    vbar->setPageStep(int(std::clamp<Position>(page, 1, kScrollRange)));
    vbar->setSingleStep(1);
    vbar->setValue(valueForTop(top));

    QScrollBar* hbar = area_->horizontalScrollBar();
    if (wrap) {
        hbar->setRange(0, 0);
    } else {
        const VisualLine cvl = layout.lineAt(caret);
        if (cvl.start >= top && cvl.start < bottom)
            widest = std::max(widest, layout.columnOf(cvl, caret));
        const Column cols = view_.viewColumns();
        const Column first = view_.firstColumn();
        const Column hmax = std::max<Column>(widest + 1 - cols, first);
        hbar->setRange(0, int(std::clamp<Column>(hmax, 0, INT_MAX)));
        hbar->setPageStep(int(std::min<Column>(cols, INT_MAX)));
        hbar->setSingleStep(1);
        hbar->setValue(int(std::min<Column>(first, INT_MAX)));
    }
    syncing_ = false;
}

void EditorScrollBars::actionTriggered(int action) {
    QScrollBar* vbar = area_->verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        view_.scrollRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        view_.scrollRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        view_.scrollRows(std::max(1, view_.fullRows() - 1));
        break;
    case QAbstractSlider::SliderPageStepSub:
        view_.scrollRows(-std::max(1, view_.fullRows() - 1));
        break;
    case QAbstractSlider::SliderToMinimum:
        view_.setTop(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        view_.setTop(view_.maxTop());
        break;
    case QAbstractSlider::SliderMove:
        view_.setTop(topForValue(vbar->sliderPosition()));
        break;
    default:
        return;
    }
    vbar->setSliderPosition(valueForTop(view_.top()));
}

void EditorScrollBars::moved(bool horizontal) {
    if (syncing_)
        return;
    const int v = area_->verticalScrollBar()->value();
    if (v != valueForTop(view_.top()))
        view_.setTop(topForValue(v));
    // Only a move of the horizontal bar sets the column: the bar stops at INT_MAX, and a line
    // can be wider than that.
    if (!view_.wrap() && horizontal)
        view_.setFirstColumn(area_->horizontalScrollBar()->value());
    update();
    view_.updateAll();
}
