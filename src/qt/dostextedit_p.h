// The editor control's state, shared by the files DosTextEdit is made of: dostextedit.cpp
// (the public face, and what it does when the core reports a change), editorinput.cpp (keys,
// mouse, wheel, input methods turned into the core's calls). Each job has its own home: what
// the editor does is the core's (EditorCore), which part is shown the core's ViewState (its
// Qt side EditorView), the scroll bars EditorScrollBars', the face and cell the font's
// (EditorFont), the blink CaretBlink's, drawing the painter's.
#pragma once

#include "caretblink.h"
#include "dostextedit.h"
#include "editorcore.h"
#include "editorfont.h"
#include "editorpainter.h"
#include "editorscrollbars.h"
#include "editorview.h"

#include <QPoint>
#include <QTimer>

class QString;

struct DosTextEdit::Private final : EditorCore::Listener {
    explicit Private(DosTextEdit* owner) : q(owner) {
        core.setListener(this);
        view.setScrolled([this] { scrollBars.update(); });
    }

    DosTextEdit* q;
    EditorCore core;
    EditorView view{q, core};
    EditorScrollBars scrollBars{q, view};
    EditorFont font{q->viewport()};
    CaretBlink blink{q, [this] { q->viewport()->update(view.caretRect()); }};
    EditorPainter painter;

    // A drag with the left button; while the pointer is outside the viewport, a timer scrolls
    // towards it.
    bool dragging = false;
    QPoint dragPoint;
    QTimer dragScrollTimer;

    const Document& doc() const { return core.document(); }

    // --- What the core reports (dostextedit.cpp): repaint, scroll, emit the signals.
    void textEdited(const Change& change, std::uint64_t before) override;
    void documentReplaced() override;
    void selectionMoved(Position oldCaret, Position oldAnchor) override;
    void revealCaret() override;
    void scrollRows(int rows) override;
    void overwriteModeChanged() override;

    // Types text: each character as its DOS byte; a beep for those without one.
    void typeText(const QString& text);
    // The font again (after its size, the screen or the style changed), for the view and the
    // glyphs painted.
    void applyFont();
    // The caret shown at once, blinking while the editor has the keyboard.
    void restartBlink() { blink.restart(q->hasFocus()); }

    // --- Input (editorinput.cpp)
    // One step of scrolling towards the pointer during a drag outside the viewport.
    void dragScroll();
};
