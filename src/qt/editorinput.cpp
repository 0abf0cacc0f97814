// What the editor does with input: the key table, the mouse (click, shift-click, drag with
// scrolling past the edges, double-click on a word), the wheel and input methods. Each key or
// click becomes one call of the editor's core (EditorCore), which holds what it means.
#include "dostextedit.h"

#include "dostextedit_p.h"
#include "keypad.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <cmath>
#include <functional>

// ----------------------------------------------------------------------------------------
// Keys

// Alt and a number on the numeric pad type the byte of that number when Alt is let go.
void DosTextEdit::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Alt && d->core.altReleased())
        return;
    QAbstractScrollArea::keyReleaseEvent(e);
}

void DosTextEdit::keyPressEvent(QKeyEvent* e) {
    EditorCore& core = d->core;
    if (const int digit = altPadDigit(e); digit >= 0) {
        core.altPadDigit(digit);
        return;
    }
    if (!isModifierKey(e->key()) || e->key() == Qt::Key_Alt)
        core.cancelAltNumber(); // a fresh Alt, or any other key, starts over

    using K = QKeySequence;
    using M = EditorCore::Motion;
    // Navigation, plain and selecting.
    struct Move {
        K::StandardKey move, select;
        M motion;
    };
    static constexpr Move kMoves[] = {
        {K::MoveToNextChar, K::SelectNextChar, M::NextChar},
        {K::MoveToPreviousChar, K::SelectPreviousChar, M::PreviousChar},
        {K::MoveToNextWord, K::SelectNextWord, M::NextWord},
        {K::MoveToPreviousWord, K::SelectPreviousWord, M::PreviousWord},
        {K::MoveToStartOfLine, K::SelectStartOfLine, M::RowStart},
        {K::MoveToEndOfLine, K::SelectEndOfLine, M::RowEnd},
        {K::MoveToStartOfBlock, K::SelectStartOfBlock, M::RowStart},
        {K::MoveToEndOfBlock, K::SelectEndOfBlock, M::RowEnd},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, M::DocumentStart},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, M::DocumentEnd},
        {K::MoveToNextLine, K::SelectNextLine, M::NextRow},
        {K::MoveToPreviousLine, K::SelectPreviousLine, M::PreviousRow},
        {K::MoveToNextPage, K::SelectNextPage, M::NextPage},
        {K::MoveToPreviousPage, K::SelectPreviousPage, M::PreviousPage},
    };
    for (const Move& m : kMoves) {
        const bool select = e->matches(m.select);
        if (select || e->matches(m.move)) {
            core.move(m.motion, select, d->view.state().fullRows());
            return;
        }
    }

    // Edit commands, when they reach the editor (the window's shortcuts come first).
    const bool ctrlY = e->key() == Qt::Key_Y && e->modifiers() == Qt::ControlModifier;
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
    if (e->matches(K::Delete)) {
        core.deleteForward();
        return;
    }
    if (e->matches(K::Backspace) ||
        (e->key() == Qt::Key_Backspace && !(e->modifiers() & Qt::ControlModifier))) {
        core.deleteBackward();
        return;
    }
    if (e->matches(K::DeleteEndOfWord)) {
        core.deleteWordForward();
        return;
    }
    if (e->matches(K::DeleteStartOfWord)) {
        core.deleteWordBackward();
        return;
    }
    // A key with Alt never types: Alt+letter is a user reaching for a menu. AltGr, which
    // composes characters on many layouts, does not come with Alt and keeps typing.
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (!alt && (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator) ||
                 e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        core.typeLineBreak();
        return;
    }
    if (e->key() == Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        core.typeBytes("\t");
        return;
    }
    if (e->key() == Qt::Key_Insert && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        return;
    }
    // Zoom: Ctrl with + (or =, its key unshifted) and -, on the main keys or the pad.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier &&
        (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal || e->key() == Qt::Key_Minus)) {
        zoom(e->key() == Qt::Key_Minus ? -1 : 1);
        return;
    }
    const QString text = e->text();
    if (!text.isEmpty() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        bool printable = true;
        for (QChar c : text)
            printable = printable && c.unicode() >= 0x20 && c.unicode() != 0x7F;
        if (printable) {
            d->typeText(text);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// ----------------------------------------------------------------------------------------
// Mouse

void DosTextEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    d->core.click(d->view.positionAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
    d->dragging = true;
    d->dragPoint = e->position().toPoint();
}

void DosTextEdit::mouseMoveEvent(QMouseEvent* e) {
    if (!d->dragging || !(e->buttons() & Qt::LeftButton))
        return;
    d->dragPoint = e->position().toPoint();
    if (viewport()->rect().contains(d->dragPoint)) {
        d->dragScrollTimer.stop();
        d->core.dragTo(d->view.positionAt(d->dragPoint));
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
    d->core.selectWordAt(d->view.positionAt(e->position().toPoint()));
    d->dragging = false;
}

// The further the pointer is past an edge, the faster the view scrolls towards it; the
// selection follows.
void DosTextEdit::Private::dragScroll() {
    view.state().scrollTowards(dragPoint.x(), dragPoint.y());
    core.dragTo(view.positionAt(dragPoint));
}

// ----------------------------------------------------------------------------------------
// Wheel: rows by whole notches; with Shift, or a sideways wheel, columns; with Ctrl, zoom.

void DosTextEdit::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    ViewState& view = d->view.state();
    if (event->modifiers() & Qt::ControlModifier) { // zoom, a point per notch
        if (const int notches = view.wheelNotches(delta.y()); notches != 0)
            zoom(notches);
        event->accept();
        return;
    }
    const bool horizontal = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    if (horizontal)
        view.wheelColumns(delta.x() != 0 ? delta.x() : delta.y());
    else
        view.wheelRows(delta.y(), QApplication::wheelScrollLines());
    event->accept();
}

// ----------------------------------------------------------------------------------------
// Drops: text from another program goes in where it is dropped.

void DosTextEdit::dragEnterEvent(QDragEnterEvent* e) {
    if (isDroppedText(*e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore(); // on to the owner, which may open a file
}

void DosTextEdit::dragMoveEvent(QDragMoveEvent* e) {
    if (isDroppedText(*e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DosTextEdit::dropEvent(QDropEvent* e) {
    if (!isDroppedText(*e->mimeData())) {
        e->ignore();
        return;
    }
    dropText(*e->mimeData(), e->position().toPoint());
    e->acceptProposedAction();
}

// ----------------------------------------------------------------------------------------
// Input methods: composed text is typed like keys.

void DosTextEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!e->commitString().isEmpty())
        d->typeText(e->commitString());
    e->accept();
}

QVariant DosTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return d->view.caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return d->font.font();
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
