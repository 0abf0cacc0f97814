// FindBar: the find bar at the bottom of the window, hidden until a user asks for it (Ctrl+F).
// A text field, whose text is mapped to bytes through the glyph table as typing is (Alt and a
// number on the numeric pad type that byte's glyph), and a "Match case" box. Enter selects the
// next match after the selection, Shift+Enter the previous one, F3 and Shift+F3 the same from
// the editor; Escape hides the bar and gives the keyboard back to the editor. A search longer
// than one step (search.h) goes on step by step between the window's messages, shows that it
// searches, and Escape or any change of the text or the document stops it.
#pragma once

#include "altnumber.h"
#include "editorcore.h"
#include "search.h"

#include <functional>
#include <optional>

#include <windows.h>

class FindBar {
public:
    // Runs a piece of the bar's work and shows what error it lets through (the window's
    // dispatcher).
    using Guard = std::function<bool(const std::function<void()>&)>;

    // A child of `parent` searching `core`'s document; `editor` gets the keyboard back.
    FindBar(HWND parent, HWND editor, EditorCore& core, Guard guard);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // Shows the bar and puts the keyboard in its field, the text selected.
    void open();
    // Selects the next (previous) match, showing the bar; with an empty field, opens it.
    void findNext();
    void findPrevious();
    // Stops a running search, hides the bar, and gives the keyboard back to the editor.
    void dismiss();

    // Shown (in a window that may itself be hidden).
    bool visible() const { return hwnd_ && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
    bool searching() const { return search_.has_value(); }
    // The last search found nothing; the field is marked until its text or the search changes.
    bool notFound() const { return notFound_; }
    // The bar's windows, made on the first call that needs them (here, open or a search).
    HWND handle() {
        make();
        return hwnd_;
    }
    HWND field() {
        make();
        return field_;
    }
    HWND matchCaseBox() {
        make();
        return matchCase_;
    }
    std::wstring status() const;

    // The bar's height when shown; it lies along the bottom of the parent's client area of
    // `width` by `height`, and the editor takes the rest (returned).
    int place(int width, int height);

private:
    void make();
    static LRESULT CALLBACK barProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK fieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT fieldMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void find(Search::Direction direction);
    void step();
    void stop();
    void setNotFound(bool on);
    void relayout();

    HWND parent_, editor_;
    EditorCore& core_;
    Guard guard_;
    HWND hwnd_ = nullptr, field_ = nullptr, matchCase_ = nullptr, status_ = nullptr;
    WNDPROC fieldDefault_ = nullptr;
    HBRUSH notFoundBrush_ = nullptr;
    HFONT font_ = nullptr;
    bool notFound_ = false;
    AltNumber altNumber_;
    bool swallowChar_ = false; // the character the system makes of Alt and the pad digits
    std::optional<Search> search_;
    std::uint64_t searchedRevision_ = 0;
};
