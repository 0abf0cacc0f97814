// The editor control's public face: the document as a whole, the edit commands, caret and
// selection, the display settings, and what the widget does when the core (EditorCore), through
// which every edit goes, reports a change: repaint, scroll, emit the signals.
//
// Elsewhere: what a key or an edit means in editorcore.cpp, which part is shown in
// viewstate.cpp (both in the core) with its Qt side in editorview.cpp, the scroll bars in
// editorscrollbars.cpp, painting in editorpainter.cpp, keys, mouse and input methods in
// editorinput.cpp, the clipboard's formats in clipboardtext.cpp.
#include "dostextedit.h"

#include "clipboardtext.h"
#include "documentfile.h"
#include "documentprinter.h"
#include "dostextedit_p.h"
#include "fontsize.h"
#include "nativepath.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <cstring>

// ----------------------------------------------------------------------------------------
// What the core reports

void DosTextEdit::Private::textEdited(const Change& change, std::uint64_t) {
    view.state().edited(change);
    view.state().revealCaret();
    restartBlink();
    emit q->textChanged();
    emit q->selectionChanged();
}

void DosTextEdit::Private::documentReplaced() {
    view.state().documentReplaced();
    restartBlink();
    emit q->textChanged();
    emit q->selectionChanged();
}

void DosTextEdit::Private::selectionMoved(Position oldCaret, Position oldAnchor) {
    // Repaint what changed: the rows between the old and the new selection, when there is
    // one, and the caret at both places.
    const Position caret = core.caret();
    const Position anchor = core.anchor();
    q->viewport()->update(view.caretRect(oldCaret));
    if (oldCaret != oldAnchor || caret != anchor)
        view.state().repaintPositions(std::min({oldCaret, oldAnchor, caret, anchor}),
                                      std::max({oldCaret, oldAnchor, caret, anchor}));
    restartBlink();
    q->viewport()->update(view.caretRect());
    emit q->selectionChanged();
}

void DosTextEdit::Private::revealCaret() {
    view.state().revealCaret();
}

void DosTextEdit::Private::scrollRows(int rows) {
    view.state().scrollRows(rows);
}

void DosTextEdit::Private::overwriteModeChanged() {
    // The caret changes shape: a bar, or a block over its cell.
    if (const QRect r = view.caretRect(); !r.isNull())
        q->viewport()->update(QRect(r.topLeft(), QSize(view.cell().width, view.cell().height)));
    restartBlink();
}

void DosTextEdit::Private::typeText(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    const std::u32string chars(ucs4.begin(), ucs4.end());
    if (!core.typeText(chars))
        QApplication::beep();
}

void DosTextEdit::Private::applyFont() {
    painter.clearGlyphs();
    font.apply();
    view.setCell(font.cell());
}

// ----------------------------------------------------------------------------------------
// Construction

DosTextEdit::DosTextEdit(QWidget* parent)
    : QAbstractScrollArea(parent), d(std::make_unique<Private>(this)) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->applyFont();
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { d->scrollBars.actionTriggered(action); });
    d->dragScrollTimer.setInterval(50);
    connect(&d->dragScrollTimer, &QTimer::timeout, this, [this] { d->dragScroll(); });
    d->scrollBars.update();
}

DosTextEdit::~DosTextEdit() = default;

// ----------------------------------------------------------------------------------------
// The document as a whole

const Document& DosTextEdit::document() const {
    return d->doc();
}

void DosTextEdit::loadFile(const QString& path) {
    // Read first: when reading fails the exception leaves the current text untouched.
    Document loaded = loadDocument(nativeName(path));
    d->core.replaceDocument(std::move(loaded));
}

void DosTextEdit::setDocument(Document&& document) {
    d->core.replaceDocument(std::move(document));
}

void DosTextEdit::saveFile(const QString& path) const {
    saveDocument(d->doc(), nativeName(path));
}

void DosTextEdit::setBytes(std::string_view bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
    d->core.replaceDocument(Document(std::move(buffer), Position(bytes.size())));
}

std::string DosTextEdit::bytes() const {
    return d->doc().bytes();
}

void DosTextEdit::clear() {
    d->core.clear();
}

// ----------------------------------------------------------------------------------------
// Editing commands

void DosTextEdit::undo() {
    d->core.undo();
}

void DosTextEdit::redo() {
    d->core.redo();
}

void DosTextEdit::cut() {
    if (!d->core.hasSelection())
        return;
    copy();
    d->core.replaceSelection({});
}

void DosTextEdit::copy() const {
    if (!d->core.hasSelection())
        return;
    // A snapshot, not a copy: the clipboard makes its formats from it when they are asked for.
    const Position start = d->core.selectionStart();
    QGuiApplication::clipboard()->setMimeData(new clipboardtext::ClipboardContent(
        d->doc().snapshot(start, d->core.selectionEnd() - start)));
}

void DosTextEdit::paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    // Bytes copied here that lie in one run go in straight from the snapshot.
    const auto* own = qobject_cast<const clipboardtext::ClipboardContent*>(mime);
    if (own && own->hasRawBytes() && own->bytes().runs().size() == 1) {
        const ByteSnapshot bytes = own->bytes(); // held here, whatever the clipboard does
        d->core.replaceSelection(bytes.runs().front());
        return;
    }
    const QByteArray bytes = clipboardtext::fromMimeData(*mime, d->doc().lineBreakBytes());
    if (!bytes.isEmpty())
        d->core.replaceSelection(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void DosTextEdit::dropText(const QMimeData& data, QPoint viewportPoint) {
    const QByteArray bytes = clipboardtext::fromMimeData(data, d->doc().lineBreakBytes());
    if (bytes.isEmpty())
        return;
    d->core.insertAt(d->view.positionAt(viewportPoint),
                     std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool DosTextEdit::isDroppedText(const QMimeData& data) {
    if (data.hasUrls()) // files from a file manager come with their names as text too
        for (const QUrl& url : data.urls())
            if (url.isLocalFile())
                return false;
    return data.hasText() || data.hasFormat(clipboardMimeType());
}

void DosTextEdit::selectAll() {
    d->core.selectAll();
}

// ----------------------------------------------------------------------------------------
// Caret and selection

Position DosTextEdit::caretPosition() const {
    return d->core.caret();
}
Position DosTextEdit::anchorPosition() const {
    return d->core.anchor();
}
Position DosTextEdit::selectionStart() const {
    return d->core.selectionStart();
}
Position DosTextEdit::selectionLength() const {
    return d->core.selectionEnd() - d->core.selectionStart();
}

void DosTextEdit::setSelection(Position anchor, Position caret) {
    d->core.setSelection(anchor, caret);
}

Line DosTextEdit::lineCount() const {
    return d->doc().lineCount();
}

// ----------------------------------------------------------------------------------------
// Display

bool DosTextEdit::wordWrap() const {
    return d->view.state().wrap();
}

void DosTextEdit::setWordWrap(bool on) {
    d->view.state().setWrap(on);
}

bool DosTextEdit::overwriteMode() const {
    return d->core.overwriteMode();
}

void DosTextEdit::setOverwriteMode(bool on) {
    d->core.setOverwriteMode(on);
}

int DosTextEdit::fontPointSize() const {
    return d->font.pointSize();
}

void DosTextEdit::setFontPointSize(int points) {
    d->font.setPointSize(points);
    d->applyFont();
}

// Each step to the nearest size whose cell differs (fontsize.h).
void DosTextEdit::zoom(int steps) {
    setFontPointSize(fontsize::zoomed(fontPointSize(), steps, [this](int points) {
        const glyphpainter::CellMetrics c = d->font.cellFor(points);
        return std::pair(c.width, c.height);
    }));
}

QFont DosTextEdit::textFont() const {
    return d->font.font();
}
QSize DosTextEdit::cellSize() const {
    return {d->view.cell().width, d->view.cell().height};
}
Position DosTextEdit::topPosition() const {
    return d->view.state().top();
}
QString DosTextEdit::clipboardMimeType() {
    return QString::fromLatin1(clipboardtext::kMimeType);
}

bool DosTextEdit::print(QPrinter* printer, const std::function<bool(double)>& progress) const {
    // The size drawn on screen, clamped the same way, at the design's 96 dpi.
    return printDocument(d->doc(), EditorFont::pixelSize(d->font.pointSize(), 96.0), printer,
                         progress);
}

// ----------------------------------------------------------------------------------------
// Events of the widget as a whole

void DosTextEdit::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    d->painter.paint(p, event->rect(), d->view, d->font.face(), d->core.selectionStart(),
                     d->core.selectionEnd(), palette(), viewport()->devicePixelRatioF(),
                     hasFocus() && d->blink.shown());
}

void DosTextEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    d->view.resized();
}

void DosTextEdit::scrollContentsBy(int dx, int) {
    d->scrollBars.moved(dx != 0);
}

void DosTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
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
    d->core.cancelAltNumber();
    d->blink.stop();
    viewport()->update();
}

bool DosTextEdit::focusNextPrevChild(bool) {
    return false;
} // TAB is typed, not a focus move
