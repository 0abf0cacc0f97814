// The editor control's state, shared by the files DosTextEdit is made of: dostextedit.cpp
// (the public face and the edits), editorinput.cpp (keys, mouse, wheel, input methods). The
// view and the painter keep their own state in EditorView and EditorPainter.
#pragma once

#include "document.h"
#include "dostextedit.h"
#include "editorpainter.h"
#include "editorview.h"
#include "textlayout.h"

#include <QPoint>
#include <QTimer>

#include <algorithm>
#include <string_view>

class QString;

struct DosTextEdit::Private {
    explicit Private(DosTextEdit* owner) : q(owner) {}

    DosTextEdit* q;
    Document doc;
    TextLayout layout{&doc};

    Position caret = 0;
    Position anchor = 0;
    Column desiredColumn = -1; // kept while moving up and down

    EditorView view{q, doc, layout, caret};
    EditorPainter painter;

    // A drag with the left button; while the pointer is outside the viewport, a timer scrolls
    // towards it.
    bool dragging = false;
    QPoint dragPoint;
    QTimer dragScrollTimer;
    int wheelRemainder = 0; // wheel angle not yet turned into rows
    int altCode = -1;       // the byte code typed so far with Alt on the numeric pad

    Position selStart() const { return std::min(caret, anchor); }
    Position selEnd() const { return std::max(caret, anchor); }

    // --- Caret and edits (dostextedit.cpp)
    // Sets the caret and the anchor, repainting what changed; no scrolling.
    void setCaret(Position newCaret, Position newAnchor);
    // Moves the caret by navigation: ends a run of typing and keeps the caret in view.
    void moveCaret(Position pos, bool select, bool keepColumn = false);
    // Replaces `length` bytes at `start`; `typing` lets it join the run of typing before it,
    // `overtyping` the run of overtyping.
    void replace(Position start, Position length, std::string_view bytes, bool typing,
                 bool overtyping = false);
    void replaceSelection(std::string_view bytes, bool typing) {
        replace(selStart(), selEnd() - selStart(), bytes, typing);
    }
    // Undoes (or redoes) one step; the caret goes after the bytes it leaves, nothing selected.
    void takeHistoryStep(bool redo);
    void afterTextChange();
    void replaceDocument(Document&& document);
    // Types text: each character as its DOS byte; a beep for those without one.
    void typeText(const QString& text);
    // Types bytes: they replace the selection, or in overwrite mode the bytes under the
    // caret up to the line's end, and are inserted after that.
    void typeBytes(std::string_view bytes);
    // The font again, for the view and the glyphs painted.
    void applyFont();

    // --- Input (editorinput.cpp)
    // One step of scrolling towards the pointer during a drag outside the viewport.
    void dragScroll();
};
