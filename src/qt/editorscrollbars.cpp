// The scroll bars in step with the view: the numbers come from the core's view, Qt's bars
// show them and report the user's moves.
#include "editorscrollbars.h"

#include "editorview.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

EditorScrollBars::EditorScrollBars(QAbstractScrollArea* area, EditorView& view)
    : area_(area), view_(view) {}

void EditorScrollBars::update() {
    // Setting the bars emits value changes that reach moved(), which returns while syncing_ is set
    // instead of moving the view again.
    if (syncing_)
        return;
    syncing_ = true;
    const ViewState& state = view_.state();
    const ViewState::Bars bars = state.scrollBars();
    // With wrapping on, the horizontal bar is hidden and its range is zeroed below.
    const Qt::ScrollBarPolicy policy =
        state.wrap() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (area_->horizontalScrollBarPolicy() != policy)
        area_->setHorizontalScrollBarPolicy(policy);
    const auto set = [](QScrollBar* bar, const ViewState::Bar& numbers) {
        bar->setRange(0, numbers.range);
        bar->setPageStep(numbers.page);
        bar->setSingleStep(1);
        bar->setValue(numbers.value);
    };
    set(area_->verticalScrollBar(), bars.vertical);
    if (state.wrap())
        area_->horizontalScrollBar()->setRange(0, 0);
    else
        set(area_->horizontalScrollBar(), bars.horizontal);
    syncing_ = false;
}

void EditorScrollBars::actionTriggered(int action) {
    ViewState& state = view_.state();
    QScrollBar* vbar = area_->verticalScrollBar();
    using S = ViewState::Scroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        state.scroll(S::RowDown);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        state.scroll(S::RowUp);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        state.scroll(S::PageDown);
        break;
    case QAbstractSlider::SliderPageStepSub:
        state.scroll(S::PageUp);
        break;
    case QAbstractSlider::SliderToMinimum:
        state.scroll(S::ToStart);
        break;
    case QAbstractSlider::SliderToMaximum:
        state.scroll(S::ToEnd);
        break;
    case QAbstractSlider::SliderMove:
        // While the slider is dragged, its position is mapped to a top row.
        state.setTop(state.topForBarValue(vbar->sliderPosition()));
        break;
    default:
        return;
    }
    // The slider is put back where the resulting top actually lies, since the view may not land
    // exactly where the action aimed, for example at the end of the document.
    vbar->setSliderPosition(state.barValueForTop(state.top()));
}

void EditorScrollBars::moved(bool horizontal) {
    if (syncing_)
        return;
    ViewState& state = view_.state();
    const int v = area_->verticalScrollBar()->value();
    // The top is only set when the bar's value differs from the current top's, so a move of the
    // horizontal bar leaves the top row alone.
    if (v != state.barValueForTop(state.top()))
        state.setTop(state.topForBarValue(v));
    // Only a move of the horizontal bar sets the column: the bar stops at INT_MAX, and a line
    // can be wider than that.
    if (!state.wrap() && horizontal)
        state.setFirstColumn(area_->horizontalScrollBar()->value());
    // Both bars are re-synced before the viewport is repainted.
    update();
    area_->viewport()->update();
}
