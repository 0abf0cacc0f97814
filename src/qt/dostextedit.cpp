// The editor control's public face: the document as a whole, the edit commands, caret and
// selection, the display settings, and the signals every change emits. The edits all go
// through replace() and the history steps, which tell the view what changed.
//
// Elsewhere: which part is shown and the scroll bars in editorview.cpp, painting in
// editorpainter.cpp, keys, mouse and input methods in editorinput.cpp, character and word
// moves in wordmotion.cpp, the clipboard's formats in clipboardtext.cpp.
#include "dostextedit.h"

#include "clipboardtext.h"
#include "documentfile.h"
#include "nativepath.h"
#include "documentprinter.h"
#include "dosglyphs.h"
#include "dostextedit_p.h"
#include "wordmotion.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <cstring>

// ----------------------------------------------------------------------------------------
// Caret and edits

void DosTextEdit::Private::setCaret(Position newCaret, Position newAnchor) {
    newCaret = wordmotion::normalize(doc, newCaret);
    newAnchor = wordmotion::normalize(doc, newAnchor);
    if (newCaret == caret && newAnchor == anchor)
        return;
    // Repaint what changed: the rows between the old and the new selection, when there is
    // one, and the caret at both places.
    const bool hadSelection = caret != anchor;
    const Position from = std::min({caret, anchor, newCaret, newAnchor});
    const Position to = std::max({caret, anchor, newCaret, newAnchor});
    q->viewport()->update(view.caretRect());
    caret = newCaret;
    anchor = newAnchor;
    if (hadSelection || caret != anchor)
        view.updatePositions(from, to);
    view.restartBlink();
    q->viewport()->update(view.caretRect());
    emit q->selectionChanged();
}

void DosTextEdit::Private::moveCaret(Position pos, bool select, bool keepColumn) {
    doc.endTypingRun();
    if (!keepColumn)
        desiredColumn = -1;
    setCaret(pos, select ? anchor : pos);
    view.ensureCaretVisible();
}

void DosTextEdit::Private::replace(Position start, Position length, std::string_view bytes,
                                   bool typing, bool overtyping) {
    if (length <= 0 && bytes.empty())
        return;
    if (!typing)
        doc.endTypingRun();
    const std::uint64_t revision = doc.revision();
    const Change change = overtyping ? doc.overtype(start, length, bytes)
                                     : doc.replace(start, length, bytes);
    if (!typing)
        doc.endTypingRun();
    caret = anchor = start + Position(bytes.size());
    desiredColumn = -1;
    view.edited(change, revision);
    afterTextChange();
}

void DosTextEdit::Private::takeHistoryStep(bool redo) {
    doc.endTypingRun();
    const std::uint64_t revision = doc.revision();
    const Change change = redo ? doc.redo() : doc.undo();
    caret = anchor = change.position + change.inserted;
    desiredColumn = -1;
    view.edited(change, revision);
    afterTextChange();
}

// After any change of the bytes: the caret, the view and the signals.
void DosTextEdit::Private::afterTextChange() {
    caret = wordmotion::normalize(doc, caret);
    anchor = wordmotion::normalize(doc, anchor);
    view.ensureCaretVisible();
    view.restartBlink();
    emit q->textChanged();
    emit q->selectionChanged();
}

void DosTextEdit::Private::replaceDocument(Document&& document) {
    doc = std::move(document);
    caret = anchor = 0;
    desiredColumn = -1;
    view.documentReplaced();
    view.restartBlink();
    emit q->textChanged();
    emit q->selectionChanged();
}

void DosTextEdit::Private::typeText(const QString& text) {
    std::string bytes;
    bool missing = false;
    const auto ucs4 = text.toUcs4();
    for (char32_t ch : ucs4) {
        if (auto b = dosglyphs::fromUnicode(ch))
            bytes.push_back(char(*b));
        else
            missing = true;
    }
    if (missing)
        QApplication::beep();
    typeBytes(bytes);
}

void DosTextEdit::Private::typeBytes(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (!view.blockCaret() || caret != anchor) {
        replaceSelection(bytes, true);
        return;
    }
    // A line break and the document's end are never overtyped: the rest goes in before them.
    Position count = 0;
    while (count < Position(bytes.size()) && caret + count < doc.length() &&
           doc.at(caret + count) != '\r' && doc.at(caret + count) != '\n')
        ++count;
    replace(caret, count, bytes, true, true);
}

void DosTextEdit::Private::applyFont() {
    painter.clearGlyphs();
    view.applyFont();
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
            [this](int action) { d->view.onScrollAction(action); });
    d->dragScrollTimer.setInterval(50);
    connect(&d->dragScrollTimer, &QTimer::timeout, this, [this] { d->dragScroll(); });
    d->view.updateScrollBars();
}

DosTextEdit::~DosTextEdit() = default;

// ----------------------------------------------------------------------------------------
// The document as a whole

const Document& DosTextEdit::document() const {
    return d->doc;
}

void DosTextEdit::loadFile(const QString& path) {
    // Read first: when reading fails the exception leaves the current text untouched.
    Document loaded = loadDocument(nativeName(path));
    d->replaceDocument(std::move(loaded));
}

void DosTextEdit::setDocument(Document&& document) {
    d->replaceDocument(std::move(document));
}

void DosTextEdit::saveFile(const QString& path) const {
    saveDocument(d->doc, nativeName(path));
}

void DosTextEdit::setBytes(std::string_view bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
    d->replaceDocument(Document(std::move(buffer), Position(bytes.size())));
}

std::string DosTextEdit::bytes() const {
    return d->doc.bytes();
}

void DosTextEdit::clear() {
    d->doc.endTypingRun();
    if (d->doc.length() > 0)
        d->doc.erase(0, d->doc.length());
    d->doc.endTypingRun();
    d->caret = d->anchor = 0;
    d->desiredColumn = -1;
    d->view.scrollToStart();
    d->afterTextChange();
}

// ----------------------------------------------------------------------------------------
// Editing commands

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
    copy();
    d->replaceSelection({}, false);
}

void DosTextEdit::copy() const {
    if (d->caret == d->anchor)
        return;
    // A snapshot, not a copy: the clipboard makes its formats from it when they are asked for.
    const Position n = d->selEnd() - d->selStart();
    QGuiApplication::clipboard()->setMimeData(
        new clipboardtext::ClipboardContent(d->doc.snapshot(d->selStart(), n)));
}

void DosTextEdit::paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    // Bytes copied here that lie in one run go in straight from the snapshot.
    const auto* own = qobject_cast<const clipboardtext::ClipboardContent*>(mime);
    if (own && own->hasRawBytes() && own->bytes().runs().size() == 1) {
        const ByteSnapshot bytes = own->bytes(); // held here, whatever the clipboard does
        d->replaceSelection(bytes.runs().front(), false);
        return;
    }
    const QByteArray bytes = clipboardtext::fromMimeData(*mime, d->doc.lineBreakBytes());
    if (!bytes.isEmpty())
        d->replaceSelection(std::string_view(bytes.constData(), std::size_t(bytes.size())), false);
}

void DosTextEdit::dropText(const QMimeData& data, QPoint viewportPoint) {
    const QByteArray bytes = clipboardtext::fromMimeData(data, d->doc.lineBreakBytes());
    if (bytes.isEmpty())
        return;
    const Position at = d->view.positionAt(viewportPoint);
    d->replace(at, 0, std::string_view(bytes.constData(), std::size_t(bytes.size())), false);
}

bool DosTextEdit::isDroppedText(const QMimeData& data) {
    if (data.hasUrls()) // files from a file manager come with their names as text too
        for (const QUrl& url : data.urls())
            if (url.isLocalFile())
                return false;
    return data.hasText() || data.hasFormat(clipboardMimeType());
}

void DosTextEdit::selectAll() {
    d->doc.endTypingRun();
    d->desiredColumn = -1;
    d->setCaret(d->doc.length(), 0);
}

// ----------------------------------------------------------------------------------------
// Caret and selection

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
    d->view.ensureCaretVisible();
}

Line DosTextEdit::lineCount() const {
    return d->doc.lineCount();
}

// ----------------------------------------------------------------------------------------
// Display

bool DosTextEdit::wordWrap() const {
    return d->view.wrap();
}

void DosTextEdit::setWordWrap(bool on) {
    d->view.setWrap(on);
}

bool DosTextEdit::overwriteMode() const {
    return d->view.blockCaret();
}

void DosTextEdit::setOverwriteMode(bool on) {
    d->doc.endTypingRun();
    d->view.setBlockCaret(on);
}

int DosTextEdit::fontPointSize() const {
    return d->view.pointSize();
}

void DosTextEdit::setFontPointSize(int points) {
    d->painter.clearGlyphs();
    d->view.setPointSize(points);
}

// Each step goes to the nearest size in its direction whose cell differs: one point with an
// outline font, the next whole multiple with the VGA face, whose blocks only grow by whole
// pixels. Where no size within 1 to 255 differs, a step is one point.
void DosTextEdit::zoom(int steps) {
    const int direction = steps < 0 ? -1 : 1;
    qint64 points = fontPointSize();
    for (int i = 0; i < std::abs(steps); ++i) {
        const int plain = int(std::clamp<qint64>(points + direction, 1, 255));
        if (points < 1 || points > 255) { // a size set from outside the range comes into it
            points = plain;
            continue;
        }
        const glyphpainter::CellMetrics now = d->view.cellFor(int(points));
        int next = plain;
        for (; next >= 1 && next <= 255; next += direction) {
            const glyphpainter::CellMetrics c = d->view.cellFor(next);
            if (c.width != now.width || c.height != now.height)
                break;
        }
        points = next >= 1 && next <= 255 ? next : plain;
    }
    setFontPointSize(int(points));
}

QFont DosTextEdit::textFont() const {
    return d->view.font();
}
QSize DosTextEdit::cellSize() const {
    return {d->view.cell().width, d->view.cell().height};
}
Position DosTextEdit::topPosition() const {
    return d->view.top();
}
QString DosTextEdit::clipboardMimeType() {
    return QString::fromLatin1(clipboardtext::kMimeType);
}

bool DosTextEdit::print(QPrinter* printer, const std::function<bool(double)>& progress) const {
    // The size drawn on screen, clamped the same way, at the design's 96 dpi.
    return printDocument(d->doc, EditorView::pixelSize(d->view.pointSize(), 96.0), printer,
                         progress);
}

// ----------------------------------------------------------------------------------------
// Events of the widget as a whole

void DosTextEdit::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    d->painter.paint(p, event->rect(), d->view, d->selStart(), d->selEnd(), palette(),
                     viewport()->devicePixelRatioF(), hasFocus() && d->view.caretShown());
}

void DosTextEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    d->view.resized();
}

void DosTextEdit::scrollContentsBy(int dx, int) {
    d->view.scrollBarsMoved(dx != 0);
}

void DosTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::StyleChange)
        d->applyFont();
}

void DosTextEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    d->view.restartBlink();
    viewport()->update();
}

void DosTextEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    d->altCode = -1;
    d->view.stopBlink();
    viewport()->update();
}

bool DosTextEdit::focusNextPrevChild(bool) {
    return false;
} // TAB is typed, not a focus move
