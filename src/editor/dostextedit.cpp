// The editor control. Sections: state, the view (top line, scroll bars, visibility),
// painting, editing primitives, the public operations, keys, mouse, input methods.
//
// The view's top is a byte offset (the start of a visual line); visual lines are found from
// it on demand by TextLayout, so that neither painting nor scrolling ever lays out more
// than the screen. The vertical scroll bar is proportional to the top's byte offset, which
// keeps it meaningful even for one line of hundreds of megabytes.
#include "dostextedit.h"

#include "clipboardtext.h"
#include "documentfile.h"
#include "documentprinter.h"
#include "dosglyphs.h"
#include "glyphpainter.h"
#include "textlayout.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

using glyphpainter::CellMetrics;

namespace {

// Font sizes drawn: any point size set is kept, but drawing stays within these pixel sizes.
constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 128;
// The scroll bar's range is at most this; a larger document maps onto it proportionally.
constexpr Position kScrollRange = Position(1) << 30;
// A word move or a double-click looks at most this far for the word's end.
constexpr Position kWordScanLimit = Position(1) << 20;

// a * b / c without overflow, for a, b, c >= 0 and c > 0.
Position scaled(Position a, Position b, Position c) {
    // Working in long double keeps the product a*b from overflowing 64 bits: a top near 2^40 times
    // a range of 2^30 would reach 2^70.
    return Position((long double)(a) * (long double)(b) / (long double)(c));
}

// Byte classes for word moves and double-clicks: a run of bytes of one class is a word, blanks are
// skipped over, and line-break bytes stop every move.
enum class ByteClass { Blank, Word, Break, Other };

ByteClass classOf(std::uint8_t b) {
    // The table is built once, on first use, and classifies each byte by the Unicode character its
    // DOS glyph shows, so the classes follow what is on screen rather than plain ASCII.
    static const auto table = [] {
        std::array<ByteClass, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char32_t ch = dosglyphs::toUnicode(std::uint8_t(i));
            // CR and LF are tested by byte value before the glyph, so they stay breaks whatever
            // glyph the table gives them.
            if (i == '\r' || i == '\n')
                t[std::size_t(i)] = ByteClass::Break;
            else if (i == '\t' || ch == 0x20 || ch == 0xA0)
                t[std::size_t(i)] = ByteClass::Blank;
            else if (i == '_' || QChar(char16_t(ch)).isLetterOrNumber())
                t[std::size_t(i)] = ByteClass::Word;
            else
                t[std::size_t(i)] = ByteClass::Other;
        }
        return t;
    }();
    return table[b];
}

} // namespace

// ----------------------------------------------------------------------------------------
// State

struct DosTextEdit::Private {
    explicit Private(DosTextEdit* owner) : q(owner) {}

    // The owning widget, used for the viewport, the scroll bars, focus and the signals.
    DosTextEdit* q;
    Document doc;
    // The layout keeps a pointer to doc; declaring it after doc means doc is already built when
    // the layout is constructed.
    TextLayout layout{&doc};

    // The selection is the range between caret and anchor, empty when they are equal; normalize
    // keeps both off the middle of a CR LF pair.
    Position caret = 0;
    Position anchor = 0;
    // -1 means no column is kept; vertical moves set it and every other move clears it.
    Column desiredColumn = -1; // kept while moving up and down

    // Always the start of a visual line and never past maxTop(); setTop and afterTextChange
    // restore both rules.
    Position top = 0; // start of the first visible visual line
    // Used only with wrapping off; it is reset to 0 whenever wrapping is on.
    Column hcol = 0;  // first visible column (wrap off)
    bool wrap = false;
    // Set while updateScrollBars writes to the bars, so that the scrollContentsBy calls those
    // writes trigger do not move the view again.
    bool syncingScrollBars = false;

    // The bottom-most top, cached for the document revision, wrap width and rows it was
    // computed for.
    struct {
        // -1 means nothing is cached yet.
        Position value = -1;
        std::uint64_t revision = 0;
        Column width = 0;
        int rows = 0;
        // A new document can have the same revision as the old one, so the epoch is part of the
        // key too.
        std::uint64_t epoch = 0;
    } maxTopCache;
    std::uint64_t epoch = 0; // grows when the document is replaced

    // Kept exactly as set; only the pixel size derived from it is clamped.
    int pointSize = 10;
    QFont font;
    CellMetrics cell;
    // Rendered glyph atlases, valid only for the current font and cell size; applyFont clears
    // them.
    glyphpainter::GlyphCache glyphs;

    bool caretVisible = true;
    QTimer blinkTimer;

    bool dragging = false;
    QPoint dragPoint;
    QTimer dragScrollTimer;
    // Wheel delta short of a full notch of 120, kept so that small touchpad deltas add up to a
    // scroll.
    int wheelRemainder = 0;

    // --- Geometry
    int fullRows() const { return std::max(1, q->viewport()->height() / cell.height); }
    // Counts a partly shown bottom row, unlike fullRows: a 100 px viewport with 16 px cells gives
    // 7 visible rows and 6 full rows.
    int visibleRows() const {
        return std::max(1, (q->viewport()->height() + cell.height - 1) / cell.height);
    }
    Column viewColumns() const { return std::max(1, q->viewport()->width() / cell.width); }
    Position selStart() const { return std::min(caret, anchor); }
    Position selEnd() const { return std::max(caret, anchor); }
    std::uint8_t at(Position p) const { return doc.at(p); }
    // True only strictly inside a CR LF pair, the one place a caret may not stand.
    bool betweenCrLf(Position p) const {
        return p > 0 && p < doc.length() && at(p - 1) == '\r' && at(p) == '\n';
    }
    // Clamps to the document and moves a position inside a CR LF pair to just after the LF: in
    // "a\r\nb", position 2 becomes 3.
    Position normalize(Position p) const {
        p = std::clamp<Position>(p, 0, doc.length());
        return betweenCrLf(p) ? p + 1 : p;
    }

    // --- View
    void applyFont();
    void updateWrapWidth();
    Position maxTop();
    void setTop(Position pos);
    void scrollRows(int rows);
    int rowOf(Position pos, VisualLine* vlOut = nullptr) const;
    Position positionAt(QPoint point) const;
    void ensureCaretVisible();
    void updateScrollBars();
    int valueForTop(Position t);
    Position topForValue(int value);
    void onScrollAction(int action);
    QRect caretRect() const;
    void updatePositions(Position from, Position to);
    void restartBlink();

    // --- Painting
    void paintLine(QPainter& p, const VisualLine& vl, int y, glyphpainter::GlyphAtlas& normal,
                   glyphpainter::GlyphAtlas& selected, const QColor& highlight);

    // --- Editing
    void moveCaret(Position pos, bool select, bool keepColumn = false);
    void setCaret(Position newCaret, Position newAnchor);
    // `typing` lets the edit join the current undo run; with false the edit is a step of its own.
    void replace(Position start, Position length, std::string_view bytes, bool typing);
    void replaceSelection(std::string_view bytes, bool typing) {
        replace(selStart(), selEnd() - selStart(), bytes, typing);
    }
    void afterTextChange();
    // Undoes (or redoes) one step; the caret goes after the bytes it leaves, nothing selected.
    void takeHistoryStep(bool redo) {
        doc.endTypingRun();
        const Document::Range r = redo ? doc.redo() : doc.undo();
        // The caret goes to the end of the range the step reports, with nothing selected.
        caret = anchor = r.start + r.length;
        desiredColumn = -1;
        q->viewport()->update();
        afterTextChange();
    }
    void replaceDocument(Document&& document);
    void typeText(const QString& text);
    Position nextWord(Position p) const;
    Position prevWord(Position p) const;
    std::pair<Position, Position> wordAt(Position p) const;
};

// ----------------------------------------------------------------------------------------
// The view

void DosTextEdit::Private::applyFont() {
    // Pixels follow points at the widget's logical DPI, clamped to 4..128: 10 pt at 96 dpi is
    // 13.33 px, drawn at 13; at 144 dpi it is 20 px.
    const double dpi = q->logicalDpiY() > 0 ? q->logicalDpiY() : 96.0;
    const double px =
        std::clamp(double(pointSize) * dpi / 72.0, double(kMinPixelSize), double(kMaxPixelSize));
    font = glyphpainter::dosFont(int(std::lround(px)));
    cell = glyphpainter::cellMetrics(font, q->viewport());
    // The cached atlases were rendered for the old font and cell size.
    glyphs.clear();
    // The wrap width is counted in cells, so it changes with the cell width.
    updateWrapWidth();
}

void DosTextEdit::Private::updateWrapWidth() {
    // Zero columns is passed when wrapping is off.
    layout.setWrapWidth(wrap ? viewColumns() : 0);
    // The top is snapped to the start of its visual line under the new width, so that it never
    // sits in the middle of a row.
    top = layout.lineAt(top).start;
    if (!wrap)
        return;
    // A wrapped view has no horizontal scrolling.
    hcol = 0;
}

// The top that puts the last visual line on the bottom full row, found by walking back
// fullRows()-1 lines from the end. It is cached because every scroll bar update needs it and each
// computation walks a whole screen.
Position DosTextEdit::Private::maxTop() {
    auto& c = maxTopCache;
    const int rows = fullRows();
    // The cache is reused only when revision, wrap width, row count and epoch all match the values
    // it was computed for.
    if (c.value >= 0 && c.revision == doc.revision() && c.width == layout.wrapWidth() &&
        c.rows == rows && c.epoch == epoch)
        return c.value;
    VisualLine vl = layout.last();
    // With fewer lines than rows the walk stops at the first line, so maxTop is 0 and nothing
    // scrolls.
    for (int i = 1; i < rows && layout.prev(vl); ++i) {
    }
    c = {vl.start, doc.revision(), layout.wrapWidth(), rows, epoch};
    return c.value;
}

// Clamps the position, snaps it to its visual line's start and caps it at maxTop(). It repaints
// only when the top really moves, but always refreshes the bars.
void DosTextEdit::Private::setTop(Position pos) {
    pos = std::clamp<Position>(pos, 0, doc.length());
    const Position t = std::min(layout.lineAt(pos).start, maxTop());
    if (t != top) {
        top = t;
        q->viewport()->update();
    }
    updateScrollBars();
}

// Moves the top by whole visual lines. The forward walk stops at maxTop(), so the last line never
// rises above the bottom row; a walk past the first line stops there.
void DosTextEdit::Private::scrollRows(int rows) {
    VisualLine vl = layout.lineAt(top);
    const Position limit = maxTop();
    for (; rows > 0 && vl.start < limit && layout.next(vl); --rows) {
    }
    for (; rows < 0 && layout.prev(vl); ++rows) {
    }
    setTop(vl.start);
}

// The screen row of the visual line holding `pos`: -1 above the view, visibleRows() below.
int DosTextEdit::Private::rowOf(Position pos, VisualLine* vlOut) const {
    // A position before the top is above the view, which spares the walk.
    if (pos < top)
        return -1;
    const VisualLine target = layout.lineAt(pos);
    VisualLine vl = layout.lineAt(top);
    const int rows = visibleRows();
    // The walk covers at most one screen, so the cost does not grow with the document.
    for (int row = 0; row < rows; ++row) {
        if (vl.start == target.start) {
            if (vlOut)
                *vlOut = vl;
            return row;
        }
        if (!layout.next(vl))
            break;
    }
    // Also returned when the document ends before the target is reached.
    return rows;
}

Position DosTextEdit::Private::positionAt(QPoint point) const {
    // Negative y rounds toward minus infinity: with 16 px cells, y = -1 gives row -1 and y = -17
    // gives row -2, so dragging above the view reaches the lines above.
    int row =
        point.y() >= 0 ? point.y() / cell.height : -((-point.y() + cell.height - 1) / cell.height);
    VisualLine vl = layout.lineAt(top);
    for (; row > 0 && layout.next(vl); --row) {
    }
    for (; row < 0 && layout.prev(vl); ++row) {
    }
    // A fractional column lets positionNear choose the nearer side of a cell.
    const double col = double(point.x()) / cell.width + double(wrap ? 0 : hcol);
    // A click never leaves the caret inside a CR LF pair.
    return normalize(layout.positionNear(vl, col));
}

void DosTextEdit::Private::ensureCaretVisible() {
    const VisualLine cvl = layout.lineAt(caret);
    // A caret above the view puts its line on the top row.
    if (cvl.start < top) {
        setTop(cvl.start);
    } else {
        // Is the caret's line within the fully visible rows? Walk at most one screen.
        VisualLine vl = layout.lineAt(top);
        const int rows = fullRows();
        bool visible = false;
        for (int row = 0; row < rows; ++row) {
            if (vl.start == cvl.start) {
                visible = true;
                break;
            }
            if (!layout.next(vl))
                break;
        }
        if (!visible) {
            // A caret below the full rows puts its line on the bottom full row: the top is that
            // line walked back rows-1 lines.
            VisualLine t = cvl;
            for (int i = 1; i < rows && layout.prev(t); ++i) {
            }
            setTop(t.start);
        }
    }
    if (!wrap) {
        const Column col = layout.columnOf(cvl, caret);
        const Column cols = viewColumns();
        // The caret is kept a margin of min(8, cols/4) columns from the edge. With 80 columns,
        // hcol 0 and the caret at column 100, h = 100-80+1+8 = 29, which puts the caret on screen
        // column 71.
        const Column margin = std::min<Column>(8, cols / 4);
        Column h = hcol;
        if (col < hcol)
            h = std::max<Column>(0, col - margin);
        else if (col >= hcol + cols)
            h = col - cols + 1 + margin;
        if (h != hcol) {
            hcol = h;
            q->viewport()->update();
        }
    }
    updateScrollBars();
}

// Maps the byte-offset top onto the bar's int range, capped at 2^30: with maxTop 2^32, a top of
// 2^31 gives value 2^29. It gives 0 when everything fits.
int DosTextEdit::Private::valueForTop(Position t) {
    const Position m = maxTop();
    if (m <= 0)
        return 0;
    const Position range = std::min(m, kScrollRange);
    return int(std::min<Position>(scaled(t, range, m), range));
}

// The inverse of valueForTop; the value is clamped to the range first, so any bar value maps to a
// top from 0 to maxTop.
Position DosTextEdit::Private::topForValue(int value) {
    const Position m = maxTop();
    const Position range = std::min(m, kScrollRange);
    if (range <= 0)
        return 0;
    return scaled(std::clamp<Position>(value, 0, range), m, range);
}

void DosTextEdit::Private::updateScrollBars() {
    // Writing to the bars below triggers scrollContentsBy, which calls back here; the flag stops
    // that recursion.
    if (syncingScrollBars)
        return;
    syncingScrollBars = true;
    QScrollBar* vbar = q->verticalScrollBar();
    const Position m = maxTop();
    const Position range = std::min(m, kScrollRange);
    // The thumb's size: the bytes on screen, in the bar's units.
    VisualLine vl = layout.lineAt(top);
    Column widest = 0;
    const int rows = visibleRows();
    Position bottom = top;
    for (int row = 0; row < rows; ++row) {
        if (!wrap)
            widest = std::max(widest, layout.width(vl, false));
        // The bottom is the start of the first line below the screen, or the end of the last line
        // when the document ends on screen.
        bottom = vl.end;
        if (!layout.next(vl))
            break;
        bottom = vl.start;
    }
    // The page step is the bytes on screen in bar units: with maxTop under 2^30 it is simply their
    // byte count, and it is at least 1.
    const Position page = m > 0 ? scaled(bottom - top, range, m) : 1;
    vbar->setRange(0, int(range));
    vbar->setPageStep(int(std::clamp<Position>(page, 1, kScrollRange)));
    vbar->setSingleStep(1);
    vbar->setValue(valueForTop(top));

    QScrollBar* hbar = q->horizontalScrollBar();
    if (wrap) {
        hbar->setRange(0, 0);
    } else {
        const VisualLine cvl = layout.lineAt(caret);
        // The caret's column counts only when its line is on screen, so the bar reaches a caret
        // placed past the widest drawn text.
        if (cvl.start >= top && cvl.start < bottom)
            widest = std::max(widest, layout.columnOf(cvl, caret));
        const Column cols = viewColumns();
        // Including hcol keeps setRange from pulling the current column back when the lines on
        // screen are narrower.
        const Column hmax = std::max<Column>(widest + 1 - cols, hcol);
        // The bar is an int; columns beyond INT_MAX cannot be shown on it.
        hbar->setRange(0, int(std::clamp<Column>(hmax, 0, INT_MAX)));
        hbar->setPageStep(int(std::min<Column>(cols, INT_MAX)));
        hbar->setSingleStep(1);
        hbar->setValue(int(std::min<Column>(hcol, INT_MAX)));
    }
    syncingScrollBars = false;
}

// Steps and pages move the top by visual lines rather than by bar units, since a bar unit is a
// share of bytes, not a row.
void DosTextEdit::Private::onScrollAction(int action) {
    QScrollBar* vbar = q->verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        // A page keeps one row of overlap with the screen before it.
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
    // Other actions are left to the bar itself.
    default:
        return;
    }
    // The thumb is set back to the value of the snapped top, so it shows where the view really is.
    vbar->setSliderPosition(valueForTop(top));
}

// An empty rect means the caret is off screen; callers test for it before drawing or updating.
QRect DosTextEdit::Private::caretRect() const {
    VisualLine vl;
    const int row = rowOf(caret, &vl);
    if (row < 0 || row >= visibleRows())
        return {};
    const Column col = layout.columnOf(vl, caret) - (wrap ? 0 : hcol);
    // One column past the full ones is allowed, so a caret in the partly shown last column is
    // still drawn.
    if (col < 0 || col > viewColumns() + 1)
        return {};
    // The caret is an eighth of a cell wide, at least 1 pixel.
    const int w = std::max(1, cell.width / 8);
    return QRect(int(col) * cell.width, row * cell.height, w, cell.height);
}

// Repaints the rows showing the bytes from `from` to `to`.
void DosTextEdit::Private::updatePositions(Position from, Position to) {
    const int rows = visibleRows();
    // A range that starts above the view is repainted from the top row.
    int first = from < top ? 0 : rowOf(from);
    if (first >= rows)
        return;
    // A range that ends above the view leaves the screen untouched.
    int last = to < top ? -1 : rowOf(to);
    if (last < 0)
        return;
    last = std::min(last, rows - 1);
    // Whole rows are repainted, full width.
    const QRect r(0, first * cell.height, q->viewport()->width(), (last - first + 1) * cell.height);
    q->viewport()->update(r);
}

void DosTextEdit::Private::restartBlink() {
    // The caret shows at once after any move; toggling every half flash time makes one full blink
    // per flash time.
    caretVisible = true;
    const int flash = QApplication::cursorFlashTime();
    // A flash time of 0 or missing focus stops blinking.
    if (flash > 0 && q->hasFocus())
        blinkTimer.start(flash / 2);
    else
        blinkTimer.stop();
}

// ----------------------------------------------------------------------------------------
// Painting

void DosTextEdit::Private::paintLine(QPainter& p, const VisualLine& vl, int y,
                                     glyphpainter::GlyphAtlas& normal,
                                     glyphpainter::GlyphAtlas& selected, const QColor& highlight) {
    const Column h = wrap ? 0 : hcol;
    // One extra column draws a partly visible cell at the right edge.
    const Column cols = viewColumns() + 1;
    const Position ss = selStart(), se = selEnd();
    // The test ss <= vl.end lets a selection that starts at a line's end still light the
    // line-break cell.
    const bool hasSel = ss < se && ss <= vl.end && se > vl.start;
    if (hasSel) {
        const Column c0 = layout.columnOf(vl, std::max(ss, vl.start));
        Column c1 = layout.columnOf(vl, std::min(se, vl.end));
        // The selected line break is drawn as one extra cell, only on the visual line that ends
        // its logical line, and never at the document's end.
        if (se > vl.end && vl.end == vl.lineEnd && vl.lineEnd < doc.length())
            ++c1; // the line break is selected too
        const Column x0 = std::clamp<Column>(c0 - h, 0, cols);
        const Column x1 = std::clamp<Column>(c1 - h, 0, cols);
        if (x1 > x0)
            p.fillRect(QRect(int(x0) * cell.width, y, int(x1 - x0) * cell.width, cell.height),
                       highlight);
    }
    // seekColumn gives the first byte to draw and its column; that column may lie left of h when a
    // wide character straddles the edge.
    auto [pos, col] = layout.seekColumn(vl, h);
    // At most cols+1 bytes are copied, so a line of hundreds of megabytes costs only a screen's
    // width.
    const Position n = std::min<Position>(vl.end - pos, cols + 1);
    if (n <= 0)
        return;
    // Short rows use the stack buffer; only a wider row allocates.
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
    for (Position i = 0; i < n && col < h + cols; ++i) {
        const auto b = std::uint8_t(bytes[i]);
        const Column next = textlayout::columnAfter(col, b);
        // A TAB draws nothing and only advances the column; cells left of the view are skipped.
        if (b != '\t' && col >= h) {
            // Each byte picks its atlas, so the selection's colors change in the middle of a row.
            const bool sel = hasSel && pos + i >= ss && pos + i < se;
            glyphpainter::GlyphAtlas& atlas = sel ? selected : normal;
            const QRect src = atlas.source(b);
            p.drawImage(QRectF(qreal(col - h) * cell.width, y, cell.width, cell.height),
                        sel ? selectedImage : normalImage, QRectF(src));
        }
        col = next;
    }
}

void DosTextEdit::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect area = event->rect();
    const QPalette& pal = palette();
    // The background is filled here because the viewport's own fill is switched off in the
    // constructor.
    p.fillRect(area, pal.color(QPalette::Base));
    const qreal dpr = viewport()->devicePixelRatioF();
    // The cache keeps several atlases, so both stay valid while painting.
    auto& normal = d->glyphs.atlas(d->font, d->cell, dpr, pal.color(QPalette::Text));
    auto& selected = d->glyphs.atlas(d->font, d->cell, dpr, pal.color(QPalette::HighlightedText));
    // Only rows inside the dirty rectangle are drawn, but the walk still starts from the top
    // because visual lines are found only by walking.
    const int firstRow = std::max(0, area.top() / d->cell.height);
    const int lastRow = std::min(d->visibleRows() - 1, area.bottom() / d->cell.height);
    VisualLine vl = d->layout.lineAt(d->top);
    for (int row = 0; row <= lastRow; ++row) {
        if (row >= firstRow)
            d->paintLine(p, vl, row * d->cell.height, normal, selected,
                         pal.color(QPalette::Highlight));
        if (!d->layout.next(vl))
            break;
    }
    // The caret is drawn only with focus and while the blink shows it.
    if (hasFocus() && d->caretVisible) {
        const QRect r = d->caretRect();
        if (!r.isNull())
            p.fillRect(r, pal.color(QPalette::Text));
    }
}

// ----------------------------------------------------------------------------------------
// Editing primitives

void DosTextEdit::Private::setCaret(Position newCaret, Position newAnchor) {
    newCaret = normalize(newCaret);
    newAnchor = normalize(newAnchor);
    if (newCaret == caret && newAnchor == anchor)
        return;
    // Repaint what changed: the rows between the old and the new selection, when there is
    // one, and the caret at both places.
    const bool hadSelection = caret != anchor;
    const Position from = std::min({caret, anchor, newCaret, newAnchor});
    const Position to = std::max({caret, anchor, newCaret, newAnchor});
    // The caret rect is taken before the caret moves, so that the old place is cleared.
    q->viewport()->update(caretRect());
    caret = newCaret;
    anchor = newAnchor;
    // Rows are repainted only when a selection exists before or after; a bare caret move repaints
    // just the two caret rects.
    if (hadSelection || caret != anchor)
        updatePositions(from, to);
    restartBlink();
    q->viewport()->update(caretRect());
    emit q->selectionChanged();
}

// Moves the caret by navigation: ends a run of typing and keeps the caret in view.
void DosTextEdit::Private::moveCaret(Position pos, bool select, bool keepColumn) {
    // Any navigation ends a typing run, so the next keystroke starts a new undo step.
    doc.endTypingRun();
    if (!keepColumn)
        desiredColumn = -1;
    // A selecting move keeps the anchor; a plain one collapses the selection onto the caret.
    setCaret(pos, select ? anchor : pos);
    ensureCaretVisible();
}

// Erases `length` bytes at `start`, inserts `bytes` there, and repaints as little as the edit
// allows.
void DosTextEdit::Private::replace(Position start, Position length, std::string_view bytes,
                                   bool typing) {
    if (length <= 0 && bytes.empty())
        return;
    // Does the edit change where lines break? Then every row below may move.
    auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    bool lineBreaks = hasBreak(bytes);
    // Erased text longer than 4096 bytes is not scanned and is assumed to hold breaks. Erasing the
    // bytes between a CR and an LF joins them into one break, which also changes the line count.
    if (length > 0 && !lineBreaks) {
        lineBreaks = length > 4096 || hasBreak(doc.text(start, length)) ||
                     (start > 0 && start + length < doc.length() && at(start - 1) == '\r' &&
                      at(start + length) == '\n'); // a CR and an LF come together
    }
    if (!typing)
        doc.endTypingRun();
    const std::uint64_t revision = doc.revision();
    // A replacement is an erase followed by an insert; the group makes undo take both back as one
    // step.
    const bool group = length > 0 && !bytes.empty();
    if (group)
        doc.beginUndoGroup();
    if (length > 0)
        doc.erase(start, length);
    if (!bytes.empty())
        doc.insert(start, bytes);
    if (group)
        doc.endUndoGroup();
    // Ending the run on both sides keeps a non-typing edit from merging with typing before or
    // after it.
    if (!typing)
        doc.endTypingRun();
    // The revision from before the edit tells the layout which of its cached lines are stale.
    layout.noteEdit(start, revision);
    // Keep the text under the view's top where it was.
    if (top > start)
        top = top >= start + length ? top - length + Position(bytes.size()) : start;
    // The caret lands after the inserted bytes, with nothing selected.
    caret = anchor = start + Position(bytes.size());
    desiredColumn = -1;
    afterTextChange();
    if (lineBreaks)
        q->viewport()->update();
    else if (!wrap)
        updatePositions(start, start); // only the edited row changes
    else
        updatePositions(start, doc.length()); // the rest of the line may rewrap
}

// After any change of the bytes: the view's top, the caret and the signals.
void DosTextEdit::Private::afterTextChange() {
    // Re-snaps the top and moves the caret and anchor off any CR LF pair the edit created, before
    // the visibility check and the signals.
    top = layout.lineAt(std::min(top, doc.length())).start;
    caret = normalize(caret);
    anchor = normalize(anchor);
    if (top > maxTop())
        top = maxTop();
    ensureCaretVisible();
    restartBlink();
    emit q->textChanged();
    emit q->selectionChanged();
}

void DosTextEdit::Private::replaceDocument(Document&& document) {
    doc = std::move(document);
    layout.setDocument(&doc);
    // The new epoch invalidates the maxTop cache, which a matching revision alone would not.
    ++epoch;
    caret = anchor = 0;
    desiredColumn = -1;
    top = 0;
    hcol = 0;
    // Nothing is recorded for undo; the history belongs to the new document.
    updateScrollBars();
    q->viewport()->update();
    restartBlink();
    emit q->textChanged();
    emit q->selectionChanged();
}

void DosTextEdit::Private::typeText(const QString& text) {
    std::string bytes;
    bool missing = false;
    // Converting to UCS-4 joins surrogate pairs, so each character is looked up whole.
    const auto ucs4 = text.toUcs4();
    for (char32_t ch : ucs4) {
        if (auto b = dosglyphs::fromUnicode(ch))
            bytes.push_back(char(*b));
        else
            missing = true;
    }
    // Characters with no DOS byte are dropped with a beep, and the rest is still typed.
    if (missing)
        QApplication::beep();
    if (!bytes.empty())
        replaceSelection(bytes, true);
}

// Moves past the current run and the blanks after it: in "foo  bar", from 0 it stops at 5, and
// from 3 it also stops at 5.
Position DosTextEdit::Private::nextWord(Position p) const {
    const Position len = doc.length();
    if (p >= len)
        return len;
    // A line break is one step; normalize carries the step over an LF that follows a CR.
    if (classOf(at(p)) == ByteClass::Break)
        return normalize(p + 1);
    // Each scan is limited to 1 MiB, so a huge run of one class costs a bounded time.
    const Position limit = std::min(len, p + kWordScanLimit);
    const ByteClass c = classOf(at(p));
    // Starting on a blank, only the blanks are skipped.
    if (c != ByteClass::Blank)
        while (p < limit && classOf(at(p)) == c)
            ++p;
    while (p < limit && classOf(at(p)) == ByteClass::Blank)
        ++p;
    return p;
}

// The mirror of nextWord: in "foo  bar", from 8 it stops at 5, and from 5 at 0.
Position DosTextEdit::Private::prevWord(Position p) const {
    if (p <= 0)
        return 0;
    // At a line's start the move crosses the line break before it, and stops.
    if (classOf(at(p - 1)) == ByteClass::Break) {
        --p;
        // Starting after a CR LF, the step lands before the CR, not between the two bytes.
        return betweenCrLf(p) ? p - 1 : p;
    }
    const Position limit = std::max<Position>(0, p - kWordScanLimit);
    while (p > limit && classOf(at(p - 1)) == ByteClass::Blank)
        --p;
    // Blanks that reach back to a line break stop the move after that break.
    if (p > limit && classOf(at(p - 1)) != ByteClass::Break) {
        const ByteClass c = classOf(at(p - 1));
        while (p > limit && classOf(at(p - 1)) == c)
            --p;
    }
    return p;
}

std::pair<Position, Position> DosTextEdit::Private::wordAt(Position p) const {
    const Position len = doc.length();
    if (len == 0)
        return {0, 0};
    // The probed byte is the one at p, or the one before it when p is at the end or on a break; a
    // double-click at a line's end thus selects the last word.
    Position probe = p < len && classOf(at(p)) != ByteClass::Break ? p : p - 1;
    // With no byte to probe, the result is the empty range at p.
    if (probe < 0 || classOf(at(probe)) == ByteClass::Break)
        return {p, p};
    const ByteClass c = classOf(at(probe));
    // The word is the half-open range [s, e) of bytes that share the probe's class.
    Position s = probe, e = probe + 1;
    const Position lo = std::max<Position>(0, probe - kWordScanLimit);
    const Position hi = std::min(len, probe + kWordScanLimit);
    while (s > lo && classOf(at(s - 1)) == c)
        --s;
    while (e < hi && classOf(at(e)) == c)
        ++e;
    return {s, e};
}

// ----------------------------------------------------------------------------------------
// Public operations

DosTextEdit::DosTextEdit(QWidget* parent)
    : QAbstractScrollArea(parent), d(std::make_unique<Private>(this)) {
    // A right-click emits customContextMenuRequested, so the menu belongs to whoever connects it.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole dirty area itself.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->applyFont();
    // Bar actions move the view by visual lines here; direct value changes arrive through
    // scrollContentsBy.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { d->onScrollAction(action); });
    connect(&d->blinkTimer, &QTimer::timeout, this, [this] {
        d->caretVisible = !d->caretVisible;
        viewport()->update(d->caretRect());
    });
    // While a drag is outside the viewport, this timer scrolls and moves the caret every 50 ms.
    d->dragScrollTimer.setInterval(50);
    connect(&d->dragScrollTimer, &QTimer::timeout, this, [this] {
        const QPoint pt = d->dragPoint;
        const QRect vr = viewport()->rect();
        // The speed grows with the distance: 40 px above the view with 16 px cells scrolls 1 +
        // 40/16 = 3 rows per tick.
        if (pt.y() < 0)
            d->scrollRows(-1 - (-pt.y()) / d->cell.height);
        else if (pt.y() >= vr.height())
            d->scrollRows(1 + (pt.y() - vr.height()) / d->cell.height);
        if (!d->wrap && (pt.x() < 0 || pt.x() >= vr.width())) {
            const Column step =
                1 + std::abs(pt.x() < 0 ? pt.x() : pt.x() - vr.width()) / d->cell.width;
            d->hcol = std::max<Column>(0, d->hcol + (pt.x() < 0 ? -step : step));
            d->updateScrollBars();
            viewport()->update();
        }
        // After scrolling, the caret follows the pointer and the anchor stays where the drag
        // began.
        d->setCaret(d->positionAt(pt), d->anchor);
    });
    d->updateScrollBars();
}

DosTextEdit::~DosTextEdit() = default;

const Document& DosTextEdit::document() const {
    return d->doc;
}

void DosTextEdit::loadFile(const QString& path) {
    // Read first: when reading fails the exception leaves the current text untouched.
    Document loaded = loadDocument(path);
    d->replaceDocument(std::move(loaded));
}

void DosTextEdit::saveFile(const QString& path) const {
    saveDocument(d->doc, path);
}

void DosTextEdit::setBytes(std::string_view bytes) {
    // The bytes are copied into a buffer that the new Document owns.
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
    d->replaceDocument(Document(std::move(buffer), Position(bytes.size())));
}

std::string DosTextEdit::bytes() const {
    return d->doc.bytes();
}

void DosTextEdit::clear() {
    // Ending the run before and after makes the erase a separate undo step, so a clear can be
    // undone.
    d->doc.endTypingRun();
    if (d->doc.length() > 0)
        d->doc.erase(0, d->doc.length());
    d->doc.endTypingRun();
    d->caret = d->anchor = 0;
    d->desiredColumn = -1;
    d->top = 0;
    d->hcol = 0;
    viewport()->update();
    d->afterTextChange();
}

void DosTextEdit::undo() {
    if (d->doc.canUndo())
        d->takeHistoryStep(false);
}

void DosTextEdit::redo() {
    if (d->doc.canRedo())
        d->takeHistoryStep(true);
}

void DosTextEdit::cut() {
    if (d->caret == d->anchor)
        return;
    // The selection goes to the clipboard before it is erased; the erase is a non-typing step.
    copy();
    d->replaceSelection({}, false);
}

// Puts the same two formats on the clipboard as clipboardtext::toMimeData: glyph text for other
// programs and the raw bytes under kMimeType.
void DosTextEdit::copy() const {
    if (d->caret == d->anchor)
        return;
    // The selection is copied once, straight into the buffer the clipboard keeps.
    const Position n = d->selEnd() - d->selStart();
    // Left uninitialized because doc.copy overwrites all n bytes.
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    d->doc.copy(d->selStart(), n, bytes.data());
    auto* mime = new QMimeData;
    mime->setText(clipboardtext::toText(std::string_view(bytes.constData(), std::size_t(n))));
    mime->setData(QString::fromLatin1(clipboardtext::kMimeType), bytes);
    // The clipboard takes ownership of mime.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void DosTextEdit::paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    const QString raw = QString::fromLatin1(clipboardtext::kMimeType);
    // The raw format wins, so bytes copied between windows of this editor arrive unchanged.
    if (mime->hasFormat(raw)) {
        const QByteArray data = mime->data(raw); // the raw bytes, taken as they are
        if (!data.isEmpty())
            d->replaceSelection(std::string_view(data.constData(), std::size_t(data.size())),
                                false);
    } else if (mime->hasText()) {
        // Text from other programs gets this document's line break.
        const std::string bytes = clipboardtext::fromText(mime->text(), d->doc.lineBreakBytes());
        if (!bytes.empty())
            d->replaceSelection(bytes, false);
    }
}

void DosTextEdit::selectAll() {
    d->doc.endTypingRun();
    d->desiredColumn = -1;
    // The anchor goes to 0 and the caret to the end, so the view stays where it is.
    d->setCaret(d->doc.length(), 0);
}

Position DosTextEdit::caretPosition() const {
    return d->caret;
}
Position DosTextEdit::anchorPosition() const {
    return d->anchor;
}
Position DosTextEdit::selectionStart() const {
    return d->selStart();
}
Position DosTextEdit::selectionLength() const {
    return d->selEnd() - d->selStart();
}

void DosTextEdit::setSelection(Position anchor, Position caret) {
    d->doc.endTypingRun();
    d->desiredColumn = -1;
    d->setCaret(caret, anchor);
    d->ensureCaretVisible();
}

Line DosTextEdit::lineCount() const {
    return d->doc.lineCount();
}

bool DosTextEdit::wordWrap() const {
    return d->wrap;
}

void DosTextEdit::setWordWrap(bool on) {
    if (on == d->wrap)
        return;
    // Keep the caret's line on the same screen row (or bring it into view).
    int row = d->rowOf(d->caret);
    if (row < 0 || row >= d->fullRows())
        row = 0;
    d->wrap = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    d->hcol = 0;
    d->updateWrapWidth();
    VisualLine vl = d->layout.lineAt(d->caret);
    for (; row > 0 && d->layout.prev(vl); --row) {
    }
    // setTop then caps the top at maxTop and refreshes the bars; the final update repaints the
    // whole view.
    d->top = vl.start;
    d->setTop(vl.start);
    d->ensureCaretVisible();
    viewport()->update();
}

int DosTextEdit::fontPointSize() const {
    return d->pointSize;
}

void DosTextEdit::setFontPointSize(int points) {
    d->pointSize = points;
    // Recomputes the pixel size, the cell and the wrap width; setTop then re-clamps the top for
    // the new metrics.
    d->applyFont();
    d->setTop(d->top);
    d->ensureCaretVisible();
    viewport()->update();
}

QFont DosTextEdit::textFont() const {
    return d->font;
}
QSize DosTextEdit::cellSize() const {
    return {d->cell.width, d->cell.height};
}
Position DosTextEdit::topPosition() const {
    return d->top;
}
QString DosTextEdit::clipboardMimeType() {
    return QString::fromLatin1(clipboardtext::kMimeType);
}

void DosTextEdit::print(QPrinter* printer) const {
    // The size drawn on screen, clamped the same way, at the design's 96 dpi.
    const double px =
        std::clamp(d->pointSize * 96.0 / 72.0, double(kMinPixelSize), double(kMaxPixelSize));
    // 96 dpi rather than the screen's DPI keeps the printed size independent of the monitor.
    printDocument(d->doc, int(std::lround(px)), printer);
}

// ----------------------------------------------------------------------------------------
// Events: view

void DosTextEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport width changes the wrap width, and a new height changes maxTop.
    d->updateWrapWidth();
    d->setTop(d->top);
}

void DosTextEdit::scrollContentsBy(int dx, int) {
    // Bar changes made by updateScrollBars are ignored; the top is already right.
    if (d->syncingScrollBars)
        return;
    const int v = verticalScrollBar()->value();
    // Only a value that differs from the current top's moves the view, so rounding in the byte
    // mapping does not make the top creep.
    if (v != d->valueForTop(d->top))
        d->setTop(d->topForValue(v));
    // Only a move of the horizontal bar sets the column: the bar stops at INT_MAX, and a line
    // can be wider than that.
    if (!d->wrap && dx != 0)
        d->hcol = horizontalScrollBar()->value();
    d->updateScrollBars();
    viewport()->update();
}

void DosTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new screen can have another DPI and a new style other metrics; both change the pixel size
    // and the cell.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::StyleChange)
        d->applyFont();
}

void DosTextEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    d->restartBlink();
    viewport()->update();
}

void DosTextEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    d->blinkTimer.stop();
    viewport()->update();
}

bool DosTextEdit::focusNextPrevChild(bool) {
    return false;
} // TAB is typed, not a focus move

void DosTextEdit::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const bool horizontal = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    if (horizontal) {
        if (!d->wrap) {
            // Horizontal wheel steps are 40 units per column, so a standard notch of 120 moves 3
            // columns.
            const int steps = (delta.x() != 0 ? delta.x() : delta.y()) / 40;
            d->hcol = std::max<Column>(0, d->hcol - steps);
            d->updateScrollBars();
            viewport()->update();
        }
    } else {
        d->wheelRemainder += delta.y();
        // Delta is turned into whole notches of 120: two touchpad events of 60 make one notch.
        const int notches = d->wheelRemainder / 120;
        d->wheelRemainder -= notches * 120;
        if (notches != 0)
            d->scrollRows(-notches * QApplication::wheelScrollLines());
    }
    event->accept();
}

// ----------------------------------------------------------------------------------------
// Events: keys

void DosTextEdit::keyPressEvent(QKeyEvent* e) {
    const Position len = d->doc.length();
    const Position caret = d->caret;
    // Moves one byte left, but across a CR LF pair in one step.
    auto left = [&](Position p) {
        if (p <= 0)
            return Position(0);
        --p;
        return d->betweenCrLf(p) ? p - 1 : p;
    };
    auto right = [&](Position p) { return p >= len ? len : d->normalize(p + 1); };
    // The column is remembered on the first vertical move, so the caret returns to it after
    // passing a shorter line.
    auto vertical = [&](int rows, bool select) {
        VisualLine vl = d->layout.lineAt(caret);
        if (d->desiredColumn < 0)
            d->desiredColumn = d->layout.columnOf(vl, caret);
        int moved = 0;
        if (rows > 0)
            for (; moved < rows && d->layout.next(vl); ++moved) {
            }
        else
            for (; moved < -rows && d->layout.prev(vl); ++moved) {
            }
        // A page moves the view as far as the caret moved, which keeps the caret on the same
        // screen row.
        if (std::abs(rows) > 1) // a page: the view moves with the caret
            d->scrollRows(rows > 0 ? moved : -moved);
        d->moveCaret(d->layout.positionNear(vl, double(d->desiredColumn)), select, true);
    };
    // Home and End work on the visual line, so with wrapping on they stop at the wrapped row's
    // edges.
    auto lineHome = [&] { return d->layout.lineAt(caret).start; };
    auto lineEnd = [&] {
        const VisualLine vl = d->layout.lineAt(caret);
        // On a wrapped row, the end is before its last byte: after it is the next row.
        return vl.end < vl.lineEnd ? std::max(vl.start, vl.end - 1) : vl.end;
    };
    const int page = std::max(1, d->fullRows() - 1);
    const bool hasSel = d->caret != d->anchor;

    using K = QKeySequence;
    // Navigation, plain and selecting.
    struct Move {
        K::StandardKey move, select;
        std::function<Position()> target;
    };
    const Move moves[] = {
        {K::MoveToNextChar, K::SelectNextChar, [&] { return right(caret); }},
        {K::MoveToPreviousChar, K::SelectPreviousChar, [&] { return left(caret); }},
        {K::MoveToNextWord, K::SelectNextWord, [&] { return d->nextWord(caret); }},
        {K::MoveToPreviousWord, K::SelectPreviousWord, [&] { return d->prevWord(caret); }},
        {K::MoveToStartOfLine, K::SelectStartOfLine, lineHome},
        {K::MoveToEndOfLine, K::SelectEndOfLine, lineEnd},
        {K::MoveToStartOfBlock, K::SelectStartOfBlock, lineHome},
        {K::MoveToEndOfBlock, K::SelectEndOfBlock, lineEnd},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, [&] { return Position(0); }},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, [&] { return len; }},
    };
    for (const Move& m : moves) {
        if (e->matches(m.move)) {
            Position target = m.target();
            // Left and right first close a selection at its near end.
            if (hasSel && m.move == K::MoveToNextChar)
                target = d->selEnd();
            else if (hasSel && m.move == K::MoveToPreviousChar)
                target = d->selStart();
            d->moveCaret(target, false);
            return;
        }
        if (e->matches(m.select)) {
            d->moveCaret(m.target(), true);
            return;
        }
    }
    if (e->matches(K::MoveToNextLine) || e->matches(K::SelectNextLine)) {
        vertical(1, e->matches(K::SelectNextLine));
        return;
    }
    if (e->matches(K::MoveToPreviousLine) || e->matches(K::SelectPreviousLine)) {
        vertical(-1, e->matches(K::SelectPreviousLine));
        return;
    }
    if (e->matches(K::MoveToNextPage) || e->matches(K::SelectNextPage)) {
        vertical(page, e->matches(K::SelectNextPage));
        return;
    }
    if (e->matches(K::MoveToPreviousPage) || e->matches(K::SelectPreviousPage)) {
        vertical(-page, e->matches(K::SelectPreviousPage));
        return;
    }

    // Edit commands, when they reach the editor (the window's shortcuts come first).
    const bool ctrlY = e->key() == Qt::Key_Y && e->modifiers() == Qt::ControlModifier;
    // Ctrl+Y and Ctrl+Shift+Z redo even where the platform's Redo key is another one.
    const bool ctrlShiftZ =
        e->key() == Qt::Key_Z && e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (e->matches(K::Undo)) {
        undo();
        return;
    }
    if (e->matches(K::Redo) || ctrlY || ctrlShiftZ) {
        redo();
        return;
    }
    if (e->matches(K::Cut)) {
        cut();
        return;
    }
    if (e->matches(K::Copy)) {
        copy();
        return;
    }
    if (e->matches(K::Paste)) {
        paste();
        return;
    }
    if (e->matches(K::SelectAll)) {
        selectAll();
        return;
    }
    // Backspace with Shift or Alt still deletes; only Ctrl+Backspace is left to the word-delete
    // bindings.
    if (e->matches(K::Delete) || e->matches(K::Backspace) ||
        (e->key() == Qt::Key_Backspace && !(e->modifiers() & Qt::ControlModifier))) {
        if (hasSel) {
            // Deletes pass typing = true, so a run of deletes undoes as one step.
            d->replaceSelection({}, true);
        } else if (e->matches(K::Delete)) {
            if (caret < len)
                d->replace(caret, right(caret) - caret, {}, true);
        } else if (caret > 0) {
            // left() spans a whole CR LF pair, so Backspace after an LF removes both bytes.
            const Position from = left(caret);
            d->replace(from, caret - from, {}, true);
        }
        return;
    }
    if (e->matches(K::DeleteEndOfWord) || e->matches(K::DeleteStartOfWord)) {
        if (hasSel) {
            // Word deletes are non-typing edits, each a step of its own.
            d->replaceSelection({}, false);
        } else {
            const Position other =
                e->matches(K::DeleteEndOfWord) ? d->nextWord(caret) : d->prevWord(caret);
            d->replace(std::min(caret, other), std::abs(other - caret), {}, false);
        }
        return;
    }
    if (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator) ||
        e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter writes the document's own line-break convention.
        d->replaceSelection(d->doc.lineBreakBytes(), true);
        return;
    }
    // TAB is typed unless Ctrl or Alt is held; focusNextPrevChild keeps it from moving the focus.
    if (e->key() == Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        d->replaceSelection("\t", true);
        return;
    }
    const QString text = e->text();
    // Control characters and Ctrl or Meta combinations are not typed.
    if (!text.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        bool printable = true;
        for (QChar c : text)
            printable = printable && c.unicode() >= 0x20 && c.unicode() != 0x7F;
        if (printable) {
            d->typeText(text);
            return;
        }
    }
    // Keys the editor does not use go to the base class.
    QAbstractScrollArea::keyPressEvent(e);
}

// ----------------------------------------------------------------------------------------
// Events: mouse

void DosTextEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const Position pos = d->positionAt(e->position().toPoint());
    // Shift+click extends the selection from the anchor.
    d->moveCaret(pos, e->modifiers() & Qt::ShiftModifier);
    d->dragging = true;
    d->dragPoint = e->position().toPoint();
}

void DosTextEdit::mouseMoveEvent(QMouseEvent* e) {
    if (!d->dragging || !(e->buttons() & Qt::LeftButton))
        return;
    d->dragPoint = e->position().toPoint();
    // Inside the viewport the caret follows the pointer at once; outside, the timer scrolls and
    // moves it.
    if (viewport()->rect().contains(d->dragPoint)) {
        d->dragScrollTimer.stop();
        d->setCaret(d->positionAt(d->dragPoint), d->anchor);
    } else if (!d->dragScrollTimer.isActive()) {
        d->dragScrollTimer.start();
    }
}

void DosTextEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        d->dragging = false;
        d->dragScrollTimer.stop();
    }
}

void DosTextEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const auto [s, t] = d->wordAt(d->positionAt(e->position().toPoint()));
    d->doc.endTypingRun();
    d->desiredColumn = -1;
    // The anchor goes to the word's start and the caret to its end.
    d->setCaret(t, s);
    // Clearing the drag keeps a move after the double-click from changing the word selection.
    d->dragging = false;
}

// ----------------------------------------------------------------------------------------
// Events: input methods

void DosTextEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Only committed text is typed; preedit text is not shown.
    if (!e->commitString().isEmpty())
        d->typeText(e->commitString());
    e->accept();
}

QVariant DosTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret rect is in viewport coordinates; the input method wants widget coordinates.
        return d->caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return d->font;
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
