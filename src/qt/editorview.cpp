#include "editorview.h"

#include "wordmotion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Font sizes drawn: any point size set is kept, but drawing stays within these pixel sizes.
constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 128;
// The scroll bar's range is at most this; a larger document maps onto it proportionally.
constexpr Position kScrollRange = Position(1) << 30;

// a * b / c without overflow, for a, b, c >= 0 and c > 0.
Position scaled(Position a, Position b, Position c) {
    return Position((long double)(a) * (long double)(b) / (long double)(c));
}

} // namespace

EditorView::EditorView(QAbstractScrollArea* area, const Document& doc, TextLayout& layout,
                       const Position& caret)
    : area_(area), doc_(doc), layout_(layout), caret_(caret) {
    blinkTimer_.setParent(area_);
    blinkTimer_.setObjectName(QStringLiteral("caretBlinkTimer"));
    QObject::connect(&blinkTimer_, &QTimer::timeout, area_, [this] {
        caretShown_ = !caretShown_;
        area_->viewport()->update(caretRect());
    });
}

// ----------------------------------------------------------------------------------------
// Font and cell

int EditorView::pixelSize(int points, double dpi) {
    const double px =
        std::clamp(double(points) * dpi / 72.0, double(kMinPixelSize), double(kMaxPixelSize));
    return int(std::lround(px));
}

void EditorView::setPointSize(int points) {
    pointSize_ = points;
    applyFont();
    setTop(top_);
    ensureCaretVisible();
    updateAll();
}

glyphpainter::CellMetrics EditorView::cellFor(int points) const {
    const double dpi = area_->logicalDpiY() > 0 ? area_->logicalDpiY() : 96.0;
    return glyphpainter::cellMetrics(dosface::choose(pixelSize(points, dpi)), area_->viewport());
}

void EditorView::applyFont() {
    const double dpi = area_->logicalDpiY() > 0 ? area_->logicalDpiY() : 96.0;
    face_ = dosface::choose(pixelSize(pointSize_, dpi));
    cell_ = glyphpainter::cellMetrics(face_, area_->viewport());
    updateWrapWidth();
}

void EditorView::updateWrapWidth() {
    layout_.setWrapWidth(wrap_ ? viewColumns() : 0);
    top_ = layout_.lineAt(top_).start;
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
    int row = rowOf(caret_);
    if (row < 0 || row >= fullRows())
        row = 0;
    wrap_ = on;
    area_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    hcol_ = 0;
    updateWrapWidth();
    VisualLine vl = layout_.lineAt(caret_);
    for (; row > 0 && layout_.prev(vl); --row) {
    }
    top_ = vl.start;
    setTop(vl.start);
    ensureCaretVisible();
    updateAll();
}

Position EditorView::maxTop() {
    auto& c = maxTopCache_;
    const int rows = fullRows();
    if (c.value >= 0 && c.revision == doc_.revision() && c.width == layout_.wrapWidth() &&
        c.rows == rows && c.epoch == epoch_)
        return c.value;
    VisualLine vl = layout_.last();
    for (int i = 1; i < rows && layout_.prev(vl); ++i) {
    }
    c = {vl.start, doc_.revision(), layout_.wrapWidth(), rows, epoch_};
    return c.value;
}

void EditorView::setTop(Position pos) {
    pos = std::clamp<Position>(pos, 0, doc_.length());
    const Position t = std::min(layout_.lineAt(pos).start, maxTop());
    if (t != top_) {
        top_ = t;
        updateAll();
    }
    updateScrollBars();
}

void EditorView::scrollRows(int rows) {
    VisualLine vl = layout_.lineAt(top_);
    const Position limit = maxTop();
    for (; rows > 0 && vl.start < limit && layout_.next(vl); --rows) {
    }
    for (; rows < 0 && layout_.prev(vl); ++rows) {
    }
    setTop(vl.start);
}

void EditorView::scrollColumns(Column delta) {
    if (wrap_)
        return;
    hcol_ = std::max<Column>(0, hcol_ + delta);
    updateScrollBars();
    updateAll();
}

// ----------------------------------------------------------------------------------------
// Rows and positions

int EditorView::rowOf(Position pos, VisualLine* vlOut) const {
    if (pos < top_)
        return -1;
    const VisualLine target = layout_.lineAt(pos);
    VisualLine vl = layout_.lineAt(top_);
    const int rows = visibleRows();
    for (int row = 0; row < rows; ++row) {
        if (vl.start == target.start) {
            if (vlOut)
                *vlOut = vl;
            return row;
        }
        if (!layout_.next(vl))
            break;
    }
    return rows;
}

Position EditorView::positionAt(QPoint point) const {
    int row = point.y() >= 0 ? point.y() / cell_.height
                             : -((-point.y() + cell_.height - 1) / cell_.height);
    VisualLine vl = layout_.lineAt(top_);
    for (; row > 0 && layout_.next(vl); --row) {
    }
    for (; row < 0 && layout_.prev(vl); ++row) {
    }
    const double col = double(point.x()) / cell_.width + double(firstColumn());
    return wordmotion::normalize(doc_, layout_.positionNear(vl, col));
}

QRect EditorView::caretRect() const {
    VisualLine vl;
    const int row = rowOf(caret_, &vl);
    if (row < 0 || row >= visibleRows())
        return {};
    const Column col = layout_.columnOf(vl, caret_) - firstColumn();
    if (col < 0 || col > viewColumns() + 1)
        return {};
    const int w = blockCaret_ ? cell_.width : std::max(1, cell_.width / 8);
    return QRect(int(col) * cell_.width, row * cell_.height, w, cell_.height);
}

void EditorView::setBlockCaret(bool on) {
    area_->viewport()->update(caretRect());
    blockCaret_ = on;
    restartBlink();
    area_->viewport()->update(caretRect());
}

// ----------------------------------------------------------------------------------------
// Keeping the caret in view, and the scroll bars

void EditorView::ensureCaretVisible() {
    const VisualLine cvl = layout_.lineAt(caret_);
    if (cvl.start < top_) {
        setTop(cvl.start);
    } else {
        // Is the caret's line within the fully visible rows? Walk at most one screen.
        VisualLine vl = layout_.lineAt(top_);
        const int rows = fullRows();
        bool visible = false;
        for (int row = 0; row < rows; ++row) {
            if (vl.start == cvl.start) {
                visible = true;
                break;
            }
            if (!layout_.next(vl))
                break;
        }
        if (!visible) {
            VisualLine t = cvl;
            for (int i = 1; i < rows && layout_.prev(t); ++i) {
            }
            setTop(t.start);
        }
    }
    if (!wrap_) {
        const Column col = layout_.columnOf(cvl, caret_);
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
    updateScrollBars();
}

int EditorView::valueForTop(Position t) {
    const Position m = maxTop();
    if (m <= 0)
        return 0;
    const Position range = std::min(m, kScrollRange);
    return int(std::min<Position>(scaled(t, range, m), range));
}

Position EditorView::topForValue(int value) {
    const Position m = maxTop();
    const Position range = std::min(m, kScrollRange);
    if (range <= 0)
        return 0;
    return scaled(std::clamp<Position>(value, 0, range), m, range);
}

void EditorView::updateScrollBars() {
    if (syncingScrollBars_)
        return;
    syncingScrollBars_ = true;
    QScrollBar* vbar = area_->verticalScrollBar();
    const Position m = maxTop();
    const Position range = std::min(m, kScrollRange);
    // The thumb's size: the bytes on screen, in the bar's units.
    VisualLine vl = layout_.lineAt(top_);
    Column widest = 0;
    const int rows = visibleRows();
    Position bottom = top_;
    for (int row = 0; row < rows; ++row) {
        if (!wrap_)
            widest = std::max(widest, layout_.width(vl, false));
        bottom = vl.end;
        if (!layout_.next(vl))
            break;
        bottom = vl.start;
    }
    const Position page = m > 0 ? scaled(bottom - top_, range, m) : 1;
    vbar->setRange(0, int(range));
    vbar->setPageStep(int(std::clamp<Position>(page, 1, kScrollRange)));
    vbar->setSingleStep(1);
    vbar->setValue(valueForTop(top_));

    QScrollBar* hbar = area_->horizontalScrollBar();
    if (wrap_) {
        hbar->setRange(0, 0);
    } else {
        const VisualLine cvl = layout_.lineAt(caret_);
        if (cvl.start >= top_ && cvl.start < bottom)
            widest = std::max(widest, layout_.columnOf(cvl, caret_));
        const Column cols = viewColumns();
        const Column hmax = std::max<Column>(widest + 1 - cols, hcol_);
        hbar->setRange(0, int(std::clamp<Column>(hmax, 0, INT_MAX)));
        hbar->setPageStep(int(std::min<Column>(cols, INT_MAX)));
        hbar->setSingleStep(1);
        hbar->setValue(int(std::min<Column>(hcol_, INT_MAX)));
    }
    syncingScrollBars_ = false;
}

void EditorView::onScrollAction(int action) {
    QScrollBar* vbar = area_->verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scrollRows(std::max(1, fullRows() - 1));
        break;
    case QAbstractSlider::SliderPageStepSub:
        scrollRows(-std::max(1, fullRows() - 1));
        break;
    case QAbstractSlider::SliderToMinimum:
        setTop(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        setTop(maxTop());
        break;
    case QAbstractSlider::SliderMove:
        setTop(topForValue(vbar->sliderPosition()));
        break;
    default:
        return;
    }
    vbar->setSliderPosition(valueForTop(top_));
}

void EditorView::scrollBarsMoved(bool horizontal) {
    if (syncingScrollBars_)
        return;
    const int v = area_->verticalScrollBar()->value();
    if (v != valueForTop(top_))
        setTop(topForValue(v));
    // Only a move of the horizontal bar sets the column: the bar stops at INT_MAX, and a line
    // can be wider than that.
    if (!wrap_ && horizontal)
        hcol_ = area_->horizontalScrollBar()->value();
    updateScrollBars();
    updateAll();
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
// The caret's blink

void EditorView::restartBlink() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && area_->hasFocus())
        blinkTimer_.start(flash / 2);
    else
        blinkTimer_.stop();
}

void EditorView::stopBlink() {
    blinkTimer_.stop();
}

// ----------------------------------------------------------------------------------------
// What changed

void EditorView::edited(const Change& change, std::uint64_t before) {
    if (change.empty())
        return;
    layout_.noteEdit(change, before);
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
        updatePositions(start, doc_.length()); // the rest of the line may rewrap
}

void EditorView::scrollToStart() {
    top_ = 0;
    hcol_ = 0;
    updateAll();
}

void EditorView::documentReplaced() {
    layout_.setDocument(&doc_);
    ++epoch_;
    top_ = 0;
    hcol_ = 0;
    updateScrollBars();
    updateAll();
}

// The first row at the start of a visual line, and no further down than the end allows.
void EditorView::keepTopInDocument() {
    top_ = layout_.lineAt(std::min(top_, doc_.length())).start;
    if (top_ > maxTop())
        top_ = maxTop();
}
