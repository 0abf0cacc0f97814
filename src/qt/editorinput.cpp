// What the editor does with input: the key table, the mouse (click, shift-click, drag with
// scrolling past the edges, double-click on a word), the wheel and input methods. Keys and
// clicks only decide where the caret goes or which edit to make; the edits themselves are in
// dostextedit.cpp.
#include "dostextedit.h"

#include "dostextedit_p.h"
#include "wordmotion.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <cmath>
#include <functional>

// ----------------------------------------------------------------------------------------
// Keys

namespace {

// A digit typed on the numeric pad with Alt held, as DOS read it: the pad's keys whatever the
// Num Lock state, so also the moves they carry without it. -1 for any other key.
int altPadDigit(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    if (!(m & Qt::AltModifier) || !(m & Qt::KeypadModifier) ||
        (m & (Qt::ControlModifier | Qt::MetaModifier)))
        return -1;
    static constexpr int kPad[10][2] = {
        {Qt::Key_0, Qt::Key_Insert},   {Qt::Key_1, Qt::Key_End},  {Qt::Key_2, Qt::Key_Down},
        {Qt::Key_3, Qt::Key_PageDown}, {Qt::Key_4, Qt::Key_Left}, {Qt::Key_5, Qt::Key_Clear},
        {Qt::Key_6, Qt::Key_Right},    {Qt::Key_7, Qt::Key_Home}, {Qt::Key_8, Qt::Key_Up},
        {Qt::Key_9, Qt::Key_PageUp},
    };
    for (int digit = 0; digit < 10; ++digit)
        if (e->key() == kPad[digit][0] || e->key() == kPad[digit][1])
            return digit;
    return -1;
}

// Keys that come between the digits without ending the number: the modifiers, and Num Lock,
// which a program typing pad digits (xdotool) may press around each one.
bool isModifierKey(int key) {
    return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_NumLock;
}

} // namespace

// Alt and a number on the numeric pad type the byte of that number when Alt is let go:
// modulo 256, as DOS did.
void DosTextEdit::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Alt && d->altCode >= 0) {
        const char byte = char(d->altCode);
        d->altCode = -1;
        d->typeBytes(std::string_view(&byte, 1));
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(e);
}

void DosTextEdit::keyPressEvent(QKeyEvent* e) {
    if (const int digit = altPadDigit(e); digit >= 0) {
        d->altCode = (std::max(d->altCode, 0) * 10 + digit) % 256;
        return;
    }
    if (!isModifierKey(e->key()) || e->key() == Qt::Key_Alt)
        d->altCode = -1; // a fresh Alt, or any other key, starts over
    const Document& doc = d->doc;
    const TextLayout& layout = d->layout;
    const Position len = doc.length();
    const Position caret = d->caret;
    auto vertical = [&](int rows, bool select) {
        VisualLine vl = layout.lineAt(caret);
        if (d->desiredColumn < 0)
            d->desiredColumn = layout.columnOf(vl, caret);
        int moved = 0;
        if (rows > 0)
            for (; moved < rows && layout.next(vl); ++moved) {
            }
        else
            for (; moved < -rows && layout.prev(vl); ++moved) {
            }
        if (std::abs(rows) > 1) // a page: the view moves with the caret
            d->view.scrollRows(rows > 0 ? moved : -moved);
        d->moveCaret(layout.positionNear(vl, double(d->desiredColumn)), select, true);
    };
    auto lineHome = [&] { return layout.lineAt(caret).start; };
    auto lineEnd = [&] {
        const VisualLine vl = layout.lineAt(caret);
        // On a wrapped row, the end is before its last byte: after it is the next row.
        return vl.end < vl.lineEnd ? std::max(vl.start, vl.end - 1) : vl.end;
    };
    const int page = std::max(1, d->view.fullRows() - 1);
    const bool hasSel = d->caret != d->anchor;

    using K = QKeySequence;
    // Navigation, plain and selecting.
    struct Move {
        K::StandardKey move, select;
        std::function<Position()> target;
    };
    const Move moves[] = {
        {K::MoveToNextChar, K::SelectNextChar, [&] { return wordmotion::nextChar(doc, caret); }},
        {K::MoveToPreviousChar, K::SelectPreviousChar,
         [&] { return wordmotion::previousChar(doc, caret); }},
        {K::MoveToNextWord, K::SelectNextWord, [&] { return wordmotion::nextWord(doc, caret); }},
        {K::MoveToPreviousWord, K::SelectPreviousWord,
         [&] { return wordmotion::previousWord(doc, caret); }},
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
    if (e->matches(K::Delete) || e->matches(K::Backspace) ||
        (e->key() == Qt::Key_Backspace && !(e->modifiers() & Qt::ControlModifier))) {
        if (hasSel) {
            d->replaceSelection({}, true);
        } else if (e->matches(K::Delete)) {
            if (caret < len)
                d->replace(caret, wordmotion::nextChar(doc, caret) - caret, {}, true);
        } else if (caret > 0) {
            const Position from = wordmotion::previousChar(doc, caret);
            d->replace(from, caret - from, {}, true);
        }
        return;
    }
    if (e->matches(K::DeleteEndOfWord) || e->matches(K::DeleteStartOfWord)) {
        if (hasSel) {
            d->replaceSelection({}, false);
        } else {
            const Position other = e->matches(K::DeleteEndOfWord)
                                       ? wordmotion::nextWord(doc, caret)
                                       : wordmotion::previousWord(doc, caret);
            d->replace(std::min(caret, other), std::abs(other - caret), {}, false);
        }
        return;
    }
    // A key with Alt never types: Alt+letter is a user reaching for a menu. AltGr, which
    // composes characters on many layouts, does not come with Alt and keeps typing.
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (!alt && (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator) ||
                 e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        d->replaceSelection(doc.lineBreakBytes(), true);
        return;
    }
    if (e->key() == Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        d->typeBytes("\t");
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
    const Position pos = d->view.positionAt(e->position().toPoint());
    d->moveCaret(pos, e->modifiers() & Qt::ShiftModifier);
    d->dragging = true;
    d->dragPoint = e->position().toPoint();
}

void DosTextEdit::mouseMoveEvent(QMouseEvent* e) {
    if (!d->dragging || !(e->buttons() & Qt::LeftButton))
        return;
    d->dragPoint = e->position().toPoint();
    if (viewport()->rect().contains(d->dragPoint)) {
        d->dragScrollTimer.stop();
        d->setCaret(d->view.positionAt(d->dragPoint), d->anchor);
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
    const auto [s, t] = wordmotion::wordAt(d->doc, d->view.positionAt(e->position().toPoint()));
    d->doc.endTypingRun();
    d->desiredColumn = -1;
    d->setCaret(t, s);
    d->dragging = false;
}

// The further the pointer is past an edge, the faster the view scrolls towards it; the
// selection follows.
void DosTextEdit::Private::dragScroll() {
    const QPoint pt = dragPoint;
    const QRect vr = q->viewport()->rect();
    const int cellHeight = view.cell().height;
    if (pt.y() < 0)
        view.scrollRows(-1 - (-pt.y()) / cellHeight);
    else if (pt.y() >= vr.height())
        view.scrollRows(1 + (pt.y() - vr.height()) / cellHeight);
    if (pt.x() < 0 || pt.x() >= vr.width()) {
        const Column step =
            1 + std::abs(pt.x() < 0 ? pt.x() : pt.x() - vr.width()) / view.cell().width;
        view.scrollColumns(pt.x() < 0 ? -step : step);
    }
    setCaret(view.positionAt(pt), anchor);
}

// ----------------------------------------------------------------------------------------
// Wheel: rows by whole notches; with Shift, or a sideways wheel, columns; with Ctrl, zoom.

void DosTextEdit::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) { // zoom, a point per notch
        d->wheelRemainder += delta.y();
        const int notches = d->wheelRemainder / 120;
        d->wheelRemainder -= notches * 120;
        if (notches != 0)
            zoom(notches);
        event->accept();
        return;
    }
    const bool horizontal = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    if (horizontal) {
        const int steps = (delta.x() != 0 ? delta.x() : delta.y()) / 40;
        d->view.scrollColumns(-steps);
    } else {
        d->wheelRemainder += delta.y();
        const int notches = d->wheelRemainder / 120;
        d->wheelRemainder -= notches * 120;
        if (notches != 0)
            d->view.scrollRows(-notches * QApplication::wheelScrollLines());
    }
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
        return d->view.font();
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
