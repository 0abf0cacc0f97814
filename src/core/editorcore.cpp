// The editor's rules, in the order a user meets them: moving the caret, typing, deleting, the
// edit commands, overwrite mode and the Alt+number byte. Every change of the bytes goes
// through replace() or takeHistoryStep(), and from there through afterEdit(), which tells the
// layout and the listener.
#include "editorcore.h"

#include "dosglyphs.h"
#include "rowwalk.h"
#include "wordmotion.h"

#include <algorithm>
#include <string>

EditorCore::EditorCore() = default;

void EditorCore::replaceDocument(Document&& document) {
    doc_ = std::move(document);
    layout_.setDocument(&doc_);
    caret_ = anchor_ = 0;
    desiredColumn_ = -1;
    if (listener_)
        listener_->documentReplaced();
}

// ----------------------------------------------------------------------------------------
// Caret and selection

void EditorCore::setCaret(Position caret, Position anchor) {
    caret = wordmotion::normalize(doc_, caret);
    anchor = wordmotion::normalize(doc_, anchor);
    if (caret == caret_ && anchor == anchor_)
        return;
    const Position oldCaret = caret_;
    const Position oldAnchor = anchor_;
    caret_ = caret;
    anchor_ = anchor;
    if (listener_)
        listener_->selectionMoved(oldCaret, oldAnchor);
}

// The caret placed by a key, a click or a command: that ends a run of typing, and the column
// kept while moving up and down.
void EditorCore::placeCaret(Position caret, Position anchor) {
    doc_.endTypingRun();
    desiredColumn_ = -1;
    setCaret(caret, anchor);
}

// A move by navigation, which keeps the caret in view.
void EditorCore::moveCaret(Position pos, bool select, bool keepColumn) {
    const Column column = desiredColumn_;
    placeCaret(pos, select ? anchor_ : pos);
    if (keepColumn)
        desiredColumn_ = column;
    if (listener_)
        listener_->revealCaret();
}

Position EditorCore::rowEnd() const {
    const VisualLine vl = layout_.lineAt(caret_);
    // On a wrapped row, the end is before its last byte: after it is the next row.
    return vl.end < vl.lineEnd ? std::max(vl.start, vl.end - 1) : vl.end;
}

void EditorCore::moveRows(int rows, bool select, bool page) {
    VisualLine vl = layout_.lineAt(caret_);
    if (desiredColumn_ < 0)
        desiredColumn_ = layout_.columnOf(vl, caret_);
    const int moved = walkRows(layout_, vl, rows);
    if (page && std::abs(rows) > 1 && listener_) // the view moves with the caret
        listener_->scrollRows(moved);
    moveCaret(layout_.positionNear(vl, double(desiredColumn_)), select, true);
}

void EditorCore::move(Motion motion, bool select, int screenRows) {
    const int page = std::max(1, screenRows - 1);
    switch (motion) {
    case Motion::NextChar:
        // Without Shift, a selection closes at its near end.
        moveCaret(hasSelection() && !select ? selectionEnd() : wordmotion::nextChar(doc_, caret_),
                  select);
        return;
    case Motion::PreviousChar:
        moveCaret(hasSelection() && !select ? selectionStart()
                                            : wordmotion::previousChar(doc_, caret_),
                  select);
        return;
    case Motion::NextWord:
        moveCaret(wordmotion::nextWord(doc_, caret_), select);
        return;
    case Motion::PreviousWord:
        moveCaret(wordmotion::previousWord(doc_, caret_), select);
        return;
    case Motion::RowStart:
        moveCaret(layout_.lineAt(caret_).start, select);
        return;
    case Motion::RowEnd:
        moveCaret(rowEnd(), select);
        return;
    case Motion::DocumentStart:
        moveCaret(0, select);
        return;
    case Motion::DocumentEnd:
        moveCaret(doc_.length(), select);
        return;
    case Motion::NextRow:
        moveRows(1, select, false);
        return;
    case Motion::PreviousRow:
        moveRows(-1, select, false);
        return;
    case Motion::NextPage:
        moveRows(page, select, true);
        return;
    case Motion::PreviousPage:
        moveRows(-page, select, true);
        return;
    }
}

void EditorCore::setSelection(Position anchor, Position caret) {
    placeCaret(caret, anchor);
    if (listener_)
        listener_->revealCaret();
}

void EditorCore::selectAll() {
    placeCaret(doc_.length(), 0);
}

void EditorCore::click(Position pos, bool extend) {
    moveCaret(pos, extend);
}

void EditorCore::dragTo(Position pos) {
    setCaret(pos, anchor_);
}

void EditorCore::selectWordAt(Position pos) {
    const auto [start, end] = wordmotion::wordAt(doc_, pos);
    placeCaret(end, start);
}

// ----------------------------------------------------------------------------------------
// Typing and deleting

void EditorCore::typeBytes(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (!overwrite_ || hasSelection()) {
        replace(selectionStart(), selectionEnd() - selectionStart(), bytes, true);
        return;
    }
    // A line break and the document's end are never overtyped: the rest goes in before them.
    Position count = 0;
    while (count < Position(bytes.size()) && caret_ + count < doc_.length() &&
           doc_.at(caret_ + count) != '\r' && doc_.at(caret_ + count) != '\n')
        ++count;
    replace(caret_, count, bytes, true, true);
}

bool EditorCore::typeText(std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    bool allTyped = true;
    for (const char32_t ch : text) {
        if (const auto byte = dosglyphs::fromUnicode(ch))
            bytes.push_back(char(*byte));
        else
            allTyped = false;
    }
    typeBytes(bytes);
    return allTyped;
}

void EditorCore::typeLineBreak() {
    replace(selectionStart(), selectionEnd() - selectionStart(), doc_.lineBreakBytes(), true);
}

void EditorCore::deleteForward() {
    if (hasSelection())
        replace(selectionStart(), selectionEnd() - selectionStart(), {}, true);
    else if (caret_ < doc_.length())
        replace(caret_, wordmotion::nextChar(doc_, caret_) - caret_, {}, true);
}

void EditorCore::deleteBackward() {
    if (hasSelection()) {
        replace(selectionStart(), selectionEnd() - selectionStart(), {}, true);
    } else if (caret_ > 0) {
        const Position from = wordmotion::previousChar(doc_, caret_);
        replace(from, caret_ - from, {}, true);
    }
}

void EditorCore::deleteWordForward() {
    if (hasSelection())
        replaceSelection({});
    else
        replace(caret_, wordmotion::nextWord(doc_, caret_) - caret_, {}, false);
}

void EditorCore::deleteWordBackward() {
    if (hasSelection()) {
        replaceSelection({});
    } else {
        const Position from = wordmotion::previousWord(doc_, caret_);
        replace(from, caret_ - from, {}, false);
    }
}

// ----------------------------------------------------------------------------------------
// Edits

void EditorCore::replaceSelection(std::string_view bytes) {
    replace(selectionStart(), selectionEnd() - selectionStart(), bytes, false);
}

void EditorCore::insertAt(Position pos, std::string_view bytes) {
    replace(pos, 0, bytes, false);
}

void EditorCore::clear() {
    replace(0, doc_.length(), {}, false);
}

void EditorCore::undo() {
    if (doc_.canUndo())
        takeHistoryStep(false);
}

void EditorCore::redo() {
    if (doc_.canRedo())
        takeHistoryStep(true);
}

// `typing` lets the edit join the run of typing before it, `overtyping` the run of overtyping;
// anything else is a step of its own.
void EditorCore::replace(Position start, Position length, std::string_view bytes, bool typing,
                         bool overtyping) {
    if (length <= 0 && bytes.empty())
        return;
    if (!typing)
        doc_.endTypingRun();
    const std::uint64_t before = doc_.revision();
    const Change change =
        overtyping ? doc_.overtype(start, length, bytes) : doc_.replace(start, length, bytes);
    if (!typing)
        doc_.endTypingRun();
    caret_ = anchor_ = start + Position(bytes.size());
    afterEdit(change, before);
}

void EditorCore::takeHistoryStep(bool redo) {
    doc_.endTypingRun();
    const std::uint64_t before = doc_.revision();
    const Change change = redo ? doc_.redo() : doc_.undo();
    caret_ = anchor_ = change.position + change.inserted;
    afterEdit(change, before);
}

void EditorCore::afterEdit(const Change& change, std::uint64_t before) {
    caret_ = anchor_ = wordmotion::normalize(doc_, caret_);
    desiredColumn_ = -1;
    if (!change.empty())
        layout_.noteEdit(change, before);
    if (listener_)
        listener_->textEdited(change, before);
}

// ----------------------------------------------------------------------------------------
// Overwrite mode and the Alt+number byte

void EditorCore::setOverwriteMode(bool on) {
    doc_.endTypingRun();
    if (on == overwrite_)
        return;
    overwrite_ = on;
    if (listener_)
        listener_->overwriteModeChanged();
}

bool EditorCore::altReleased() {
    const auto byte = altNumber_.release();
    if (!byte)
        return false;
    const char c = char(*byte);
    typeBytes(std::string_view(&c, 1));
    return true;
}
