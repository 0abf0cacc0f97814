// Memo: the editor control of the Windows program, a child window that draws the document's
// bytes as DOS glyphs on a grid of equal cells with GDI. It holds the one document and its
// layout; what a key means to the editor comes from the core.
#pragma once

#include "editorcore.h"
#include "psffont.h"

#include <memory>

#include <windows.h>

class Memo {
public:
    // Registers the window class once and creates the control as a child of `parent`.
    Memo(HWND parent, int id);
    ~Memo();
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

    // The face's cell in pixels and the name of the face drawn with: "Dos Chars" when it is
    // installed, else the VGA console font beside the program (default8x16.psf.gz), drawn as
    // its bitmaps with every font pixel a square of `scale` pixels, else an outline face.
    SIZE cellSize() const { return cell_; }
    const std::wstring& faceName() const { return faceName_; }
    bool drawsBitmaps() const { return vga_ != nullptr; }
    // The visual line drawn on the top row.
    const VisualLine& topLine() const { return top_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void chooseFace(int pixelHeight);
    void paint(HDC dc, const RECT& dirty);
    void drawRow(HDC dc, int y, const std::string& bytes);
    void scrollRows(int rows);

    HWND hwnd_ = nullptr;
    EditorCore core_;
    VisualLine top_;
    HFONT font_ = nullptr;
    std::unique_ptr<psffont::BitmapFont> vga_;
    HBITMAP glyphStrip_ = nullptr; // the 256 VGA glyphs side by side, one bit a pixel
    int scale_ = 1;
    SIZE cell_{8, 16};
    std::wstring faceName_;
};
