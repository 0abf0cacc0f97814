// EditorCore: what the editor does, apart from how a platform delivers keys and clicks and how
// it draws. It owns the document and its layout, and holds the caret and the selection, the
// column kept while moving up and down, typing runs and their undo steps, overwrite mode and
// the byte typed as an Alt+number. A front end turns its events into these calls (a key into
// move(), typeBytes(), deleteBackward() ...) and hears back through a Listener what to redraw;
// it never edits the document itself.
//
// Positions are byte offsets; every one the core keeps is normalized (never between the CR and
// the LF of a line break).
#pragma once

#include "altnumber.h"
#include "document.h"
#include "textlayout.h"

#include <cstdint>
#include <string_view>

class EditorCore {
public:
    // What the front end is told, each time after the core's state is consistent again.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The bytes changed (an edit, undo, redo, clear) by `change`, taking the document from
        // revision `before`; the layout knows already, and the caret is where the edit left it,
        // to be brought into view.
        virtual void textEdited(const Change& change, std::uint64_t before) = 0;
        // Another document took the place of the last one; the caret is at its start.
        virtual void documentReplaced() = 0;
        // The caret or the anchor moved from where they were.
        virtual void selectionMoved(Position oldCaret, Position oldAnchor) = 0;
        // The caret should be brought into view (after a key move, a click, an edit).
        virtual void revealCaret() = 0;
        // A page move: the view scrolls by `rows` with the caret, before the caret moves.
        virtual void scrollRows(int rows) = 0;
        virtual void overwriteModeChanged() = 0;
    };

    // Where a key moves the caret. Rows are visual lines (wrapped rows with wrap on).
    enum class Motion {
        NextChar, // a CR LF pair is one character
        PreviousChar,
        NextWord,
        PreviousWord,
        RowStart,
        RowEnd, // on a wrapped row, before its last byte
        DocumentStart,
        DocumentEnd,
        NextRow, // keeping the column where up and down started
        PreviousRow,
        NextPage, // a screen less one row
        PreviousPage,
    };

    EditorCore();
    EditorCore(const EditorCore&) = delete;
    EditorCore& operator=(const EditorCore&) = delete;

    void setListener(Listener* listener) { listener_ = listener; }

    // --- The document
    const Document& document() const { return doc_; }
    const TextLayout& layout() const { return layout_; }
    // The view sets the wrap width (0: no wrap) from its size and cell.
    void setWrapWidth(Column columns) { layout_.setWrapWidth(columns); }
    // Takes `document` in place of the current one, with its own fresh undo history.
    void replaceDocument(Document&& document);

    // --- Caret and selection
    Position caret() const { return caret_; }
    Position anchor() const { return anchor_; }
    Position selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    Position selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool hasSelection() const { return caret_ != anchor_; }

    // A key move. With `select` the anchor stays (Shift); without, a selection closes, and the
    // character moves first go to its near end. `screenRows` is the rows the view shows in
    // full, for the page moves.
    void move(Motion motion, bool select, int screenRows = 1);
    // Caret and anchor as given (clamped to the document); ends a typing run. Brought into view.
    void setSelection(Position anchor, Position caret);
    void selectAll();
    // A click at `pos`: the caret goes there; with `extend` (Shift) the anchor stays.
    void click(Position pos, bool extend);
    // The pointer dragged to `pos` with the button held: the selection follows it. Not
    // brought into view: the view scrolls by itself while the pointer is outside it.
    void dragTo(Position pos);
    // A double-click: the word (or run of blanks, or of other bytes) at `pos` is selected.
    void selectWordAt(Position pos);

    // --- Typing. A run of typed keys with nothing between is one undo step.
    // Types bytes: they replace the selection, or in overwrite mode the bytes under the caret
    // up to the line's end (a line break and the document's end are never overtyped), and are
    // inserted after that.
    void typeBytes(std::string_view bytes);
    // Types characters, each as its DOS byte. Returns false when some had no DOS glyph (and
    // were left out): the front end tells the user, with a beep.
    bool typeText(std::u32string_view text);
    // Enter: the document's own line break, inserted (never overtyping).
    void typeLineBreak();
    // Delete and Backspace: the selection, or the character after (before) the caret. Part
    // of the typing run.
    void deleteForward();
    void deleteBackward();
    // Ctrl+Delete and Ctrl+Backspace: the selection, or up to the next (previous) word start.
    void deleteWordForward();
    void deleteWordBackward();

    // --- Edits as commands: each one undo step of its own.
    // Replaces the selection with `bytes` (paste; cut with nothing): the caret goes after them.
    void replaceSelection(std::string_view bytes);
    // Inserts `bytes` at `pos` (text dropped there); the caret goes after them.
    void insertAt(Position pos, std::string_view bytes);
    // Empties the document.
    void clear();
    // Take back or make again one step; the caret goes after the bytes it leaves.
    void undo();
    void redo();

    // --- Overwrite mode (Insert toggles it)
    bool overwriteMode() const { return overwrite_; }
    void setOverwriteMode(bool on);

    // --- A byte typed as its number with Alt held (see AltNumber)
    void altPadDigit(int digit) { altNumber_.digit(digit); }
    // Alt let go: types the byte of the digits, if any; false when there were none.
    bool altReleased();
    // Another key came between the digits, or the keyboard went elsewhere.
    void cancelAltNumber() { altNumber_.cancel(); }

private:
    void setCaret(Position caret, Position anchor);
    void placeCaret(Position caret, Position anchor);
    void moveCaret(Position pos, bool select, bool keepColumn = false);
    void replace(Position start, Position length, std::string_view bytes, bool typing,
                 bool overtyping = false);
    void takeHistoryStep(bool redo);
    void afterEdit(const Change& change, std::uint64_t before);
    Position rowEnd() const;
    void moveRows(int rows, bool select, bool page);

    Document doc_;
    TextLayout layout_{&doc_};
    Listener* listener_ = nullptr;

    Position caret_ = 0;
    Position anchor_ = 0;
    Column desiredColumn_ = -1; // kept while moving up and down
    bool overwrite_ = false;
    AltNumber altNumber_;
};
