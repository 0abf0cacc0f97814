// The art view: reads the document into the picture in slices from the event loop, and paints
// only the rows in view.
#include "artview.h"
#include "artimage.h"
#include "dosface.h"
#include "dostextedit.h"
#include "glyphpainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// How much of the document one turn of the event loop reads: the text pane stays responsive
// while a huge document is read.
constexpr Position kSlice = Position(4) << 20;
// The VGA blinks at a 16-frame half-period of its 70 Hz text mode.
constexpr int kBlinkMs = 229;

} // namespace

ArtView::ArtView(DosTextEdit* editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor),
      font_(dosface::loadVgaFont(dosface::consoleFontFolders())),
      picture_(ansi::Picture::Limits{}, &memory_) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Base, Qt::black);
    setPalette(p);
    readTimer_.setSingleShot(true);
    readTimer_.setInterval(0);
    connect(&readTimer_, &QTimer::timeout, this, &ArtView::readSome);
    blinkTimer_.setInterval(kBlinkMs);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        blinkVisible_ = !blinkVisible_;
        viewport()->update();
    });
    connect(editor_, &DosTextEdit::textChanged, this, &ArtView::documentChanged);
    connect(editor_, &DosTextEdit::selectionChanged, this, &ArtView::followCaret);
    connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ArtView::followText);
    documentChanged();
}

// The editor's cell is the VGA glyph at its whole multiple (dosface.h).
int ArtView::scale() const {
    return std::max(1, editor_->cellSize().height() / (font_ ? font_->height : 16));
}

QSize ArtView::cellSize() const {
    if (font_)
        return QSize(font_->width, font_->height) * scale();
    // Without the console font: the editor's outline font, on its own grid.
    const glyphpainter::CellMetrics cell =
        glyphpainter::cellMetrics(editor_->textFont(), const_cast<ArtView*>(this)->viewport());
    return QSize(cell.width, cell.height);
}

int ArtView::topRow() const {
    return verticalScrollBar()->value();
}

QSize ArtView::sizeHint() const {
    return QSize(picture_.screen().width() * cellSize().width() +
                     verticalScrollBar()->sizeHint().width(),
                 400);
}

void ArtView::documentChanged() {
    needSync_ = true;
    if (isVisible())
        readSome();
    else
        picture_.forgetBytes(); // holds no replaced document's buffers while hidden
}

void ArtView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    readSome();
}

void ArtView::readSome() {
    if (needSync_) {
        picture_.sync(editor_->document());
        needSync_ = false;
    }
    if (!picture_.advance(editor_->document(), kSlice)) {
        readTimer_.start();
    } else {
        followCaret();
        emit pictureUpdated();
    }
    updateScrollBars();
    followText();
    viewport()->update();
}

void ArtView::finishReading() {
    while (needSync_ || !picture_.complete())
        readSome();
    readTimer_.stop();
}

void ArtView::updateScrollBars() {
    const QSize cell = cellSize();
    const int visibleRows = std::max(1, viewport()->height() / cell.height());
    verticalScrollBar()->setRange(0, std::max(0, picture_.screen().height() - visibleRows));
    verticalScrollBar()->setPageStep(visibleRows);
    const int pictureWidth = picture_.screen().width() * cell.width();
    horizontalScrollBar()->setRange(0, std::max(0, pictureWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(cell.width());
}

void ArtView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The row the editor's first visible byte draws on goes to the top.
void ArtView::followText() {
    if (!isVisible())
        return; // a hidden view costs the editor nothing; showing it reads and follows
    if (!picture_.complete())
        return;
    if (const std::optional<int> row = picture_.rowAt(editor_->document(), editor_->topPosition()))
        verticalScrollBar()->setValue(*row);
}

void ArtView::followCaret() {
    if (!isVisible())
        return;
    const std::optional<ansi::CellPosition> cell =
        picture_.cellOf(editor_->document(), editor_->caretPosition());
    if (cell != caretCell_) {
        caretCell_ = cell;
        viewport()->update();
    }
}

std::optional<ansi::CellPosition> ArtView::cellAt(QPoint p) const {
    const QSize cell = cellSize();
    const int x = p.x() + horizontalScrollBar()->value();
    const int y = p.y() + topRow() * cell.height();
    if (x < 0 || y < 0)
        return std::nullopt;
    const ansi::CellPosition at{y / cell.height(), x / cell.width()};
    if (at.row >= picture_.screen().height() || at.column >= picture_.screen().width())
        return std::nullopt;
    return at;
}

void ArtView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<ansi::CellPosition> at = cellAt(event->position().toPoint());
    if (!at)
        return;
    const Position offset = picture_.screen().at(at->row, at->column).offset;
    if (offset < 0)
        return;
    editor_->setSelection(offset, offset);
    editor_->setFocus();
}

void ArtView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept(); // the press did all there is to do
}

void ArtView::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel zooms the editor, and with it this view.
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            editor_->zoom(steps);
        updateScrollBars();
        viewport()->update();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ArtView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier &&
        (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal ||
         event->key() == Qt::Key_Minus)) {
        editor_->zoom(event->key() == Qt::Key_Minus ? -1 : 1);
        updateScrollBars();
        viewport()->update();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ArtView::paintOutline(QPainter& painter, int left, int rows, bool* sawBlink) {
    const glyphpainter::CellMetrics cell =
        glyphpainter::cellMetrics(editor_->textFont(), viewport());
    painter.setFont(editor_->textFont());
    const ansi::Screen& screen = picture_.screen();
    for (int r = 0; r < rows; ++r) {
        const ansi::Cell* cells = screen.row(topRow() + r);
        if (!cells)
            continue;
        for (int c = 0; c < screen.width(); ++c) {
            const QPoint origin(left + c * cell.width, r * cell.height);
            if (origin.x() >= viewport()->width() || origin.x() + cell.width <= 0)
                continue;
            const ansi::Cell& at = cells[c];
            painter.fillRect(QRect(origin, QSize(cell.width, cell.height)),
                             QColor::fromRgb(ansi::toRgb(at.bg)));
            if (at.flags & ansi::kBlink) {
                *sawBlink = true;
                if (!blinkVisible_)
                    continue;
            }
            glyphpainter::drawGlyph(painter, origin, cell, at.glyph,
                                    QColor::fromRgb(ansi::toRgb(at.fg)));
        }
    }
}

void ArtView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    updateScrollBars(); // the editor's zoom may have changed the cell
    const QSize cell = cellSize();
    const int rows = viewport()->height() / cell.height() + 1;
    bool sawBlink = false;
    const int left = -horizontalScrollBar()->value();
    if (font_) {
        // Rendered in device pixels: every font pixel a whole number of them, drawn 1:1.
        const qreal dpr = viewport()->devicePixelRatioF();
        const int deviceScale = std::max(1, qRound(scale() * dpr));
        artimage::renderInto(frame_, picture_.screen(), *font_, deviceScale, topRow(), rows,
                             blinkVisible_, &sawBlink);
        frame_.setDevicePixelRatio(qreal(deviceScale) / scale());
        painter.drawImage(QPoint(left, 0), frame_);
    } else {
        paintOutline(painter, left, rows, &sawBlink);
    }
    if (sawBlink && !blinkTimer_.isActive())
        blinkTimer_.start();
    else if (!sawBlink && blinkTimer_.isActive()) {
        blinkTimer_.stop();
        blinkVisible_ = true;
    }
    if (caretCell_) {
        // A frame that shows on any colour: drawn by inverting what is under it.
        const QRect r(left + caretCell_->column * cell.width(),
                      (caretCell_->row - topRow()) * cell.height(), cell.width(), cell.height());
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
}
