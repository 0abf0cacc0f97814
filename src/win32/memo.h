// Memo: the editor control of the Windows program, a child window that draws the document's
// bytes as DOS glyphs on a grid of equal cells with GDI. What a key, a click or an edit means
// comes from the core (EditorCore): the control turns messages into its calls and redraws
// what it reports.
#pragma once

#include "editorcore.h"
#include "psffont.h"
#include "viewstate.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class DropTarget;
struct IDropTarget;

class Memo final : private EditorCore::Listener, private ViewState::Listener {
public:
    // Registers the window class once and creates the control as a child of `parent`.
    Memo(HWND parent, int id);
    ~Memo() override;
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;

    HWND handle() const { return hwnd_; }
    // What the editor does (caret, selection, typing, undo) and the document it edits.
    EditorCore& core() { return core_; }
    const EditorCore& core() const { return core_; }
    const Document& document() const { return core_.document(); }
    // Puts `document` in place of the one shown, scrolled to its start.
    void setDocument(Document document);
    // Empties the document as an edit that Undo takes back.
    void clear();

    // Called after every change of the bytes, and after every move of the caret or the anchor
    // (the owner keeps its Edit menu from them).
    std::function<void()> OnChange;
    std::function<void()> OnSelectionChange;

    // --- Drops from other programs (droptarget.h). The control takes them a moment after its
    // first paint, so nothing of them holds up the start; it stops as it goes.
    IDropTarget* dropTarget() const;
    bool takesDrops() const { return dropsRegistered_; }
    // A file dropped on the editor: the owner opens it. Every drop's work runs through OnDrop
    // when it is set (the window's dispatch, which shows an error in the error box).
    std::function<void(const std::filesystem::path&)> OnDropFile;
    std::function<bool(const std::function<void()>&)> OnDrop;
    // Text dragged over the control at `client` (client pixels): a caret of its own, beside
    // the real one, shows where it would go in. Held within a cell of an edge, the pointer
    // scrolls the view that way a step at a time (the pointer of a drag cannot leave the
    // window to do so), the caret following. dragEnded() hides the caret and stops.
    void dragOver(POINT client);
    void dragEnded();
    // Where dragged text would go in now; -1 for none.
    Position dropCaret() const { return dropCaret_; }

    // The face's cell in pixels and the name of the face drawn with: "Dos Chars" when it is
    // installed, else the VGA console font beside the program (default8x16.psf.gz), drawn as
    // its bitmaps with every font pixel a square of `scale` pixels, else an outline face.
    SIZE cellSize() const { return cell_; }
    const std::wstring& faceName() const { return faceName_; }
    bool drawsBitmaps() const { return vga_ != nullptr; }
    const psffont::BitmapFont* vgaFont() const { return vga_.get(); } // for printing

    // --- The view: which rows and columns are shown, the caret kept in view.
    const ViewState& view() const { return view_; }
    Position topPosition() const { return view_.top(); }
    // The caret's cell in client pixels (a thin bar at its left edge, or the whole cell in
    // overwrite mode); empty when it is off screen.
    RECT caretRect() const;
    // Whether the caret is drawn now: while the control has the keyboard, in its shown phase.
    bool caretShown() const { return focused_ && blinkOn_; }

    // --- Display
    // With wrap on, rows break at the client area's width (and follow it); the caret's line
    // keeps its screen row when wrap is turned on or off.
    bool wordWrap() const { return view_.wrap(); }
    void setWordWrap(bool on);
    // Any integer is kept as set (0, negative, huge); the face drawn is clamped to a sane size.
    int fontPointSize() const { return pointSize_; }
    void setFontPointSize(int points);
    // The font size `steps` steps up (or down), each to the nearest size that draws other
    // cells, within the sizes the settings file holds. Ctrl with the wheel, Ctrl++, Ctrl+= and
    // Ctrl+- zoom by one step.
    void zoom(int steps);

private:
    // --- What the core reports
    void textEdited(const Change& change, std::uint64_t before) override;
    void documentReplaced() override;
    void selectionMoved(Position oldCaret, Position oldAnchor) override;
    void revealCaret() override;
    void scrollRows(int rows) override;
    void overwriteModeChanged() override;
    // --- What the view reports
    void repaintRows(int first, int last) override;
    void repaintAll() override;
    void scrolled() override;

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool keyDown(WPARAM key, LPARAM lParam, bool alt);
    void typeCharacter(char32_t c);
    void chooseFace(int pixelHeight);
    double screenDpi() const;
    std::pair<LONG, LONG> cellFor(int points) const;
    void paint(HDC dc, const RECT& dirty);
    void drawRow(HDC dc, int y, const VisualLine& row);
    void restartBlink();
    void invalidateCaretCell();
    int trackPosition(int bar) const;
    void verticalBar(int action);
    void horizontalBar(int action);
    void takeDrops();
    void stopDrops();
    void showDropCaret(Position pos);
    bool dropEdge(POINT& past) const;

    HWND hwnd_ = nullptr;
    EditorCore core_;
    ViewState view_{core_};

    bool focused_ = false;
    bool blinkOn_ = true;
    bool dragging_ = false;
    POINT dragPoint_{};
    bool swallowAltChar_ = false; // the character the system composes for an Alt+number
    wchar_t highSurrogate_ = 0;   // the first half of a character typed in two
    bool syncingBars_ = false;
    SCROLLINFO drawnVertical_{}, drawnHorizontal_{}; // as last drawn; cbSize 0 before that
    int pointSize_ = 10;
    int pixelHeight_ = 0; // the face's cell height, 0 before the first face is chosen
    int wheelRemainder_ = 0;

    DropTarget* dropTarget_ = nullptr; // one reference of ours
    bool dropsAsked_ = false;          // after the first paint
    bool dropsRegistered_ = false;
    Position dropCaret_ = -1;
    POINT dropPoint_{};
    bool dropScrolling_ = false;

    HFONT font_ = nullptr;
    std::unique_ptr<psffont::BitmapFont> vga_;
    int glyphOfByte_[256] = {};         // the VGA glyph of each byte
    std::vector<std::uint8_t> runBits_; // a run of glyphs being drawn
    int scale_ = 1;
    SIZE cell_{8, 16};
    std::wstring faceName_;
};
