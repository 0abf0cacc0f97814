// A dialog's template built in memory (no resource file): DLGTEMPLATE, then each control's
// DLGITEMTEMPLATE, every item on a DWORD boundary, strings as UTF-16 in place.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class DialogTemplate {
public:
    // The predefined control classes by their atoms.
    static constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

    // The dialog itself: its style, `controls` items to follow, its size in dialog units, its
    // caption, and the font its controls use.
    DialogTemplate(DWORD style, WORD controls, short cx, short cy, const std::wstring& caption) {
        dword(style | DS_SETFONT);
        dword(0); // extended style
        word(controls);
        word(0);
        word(0);
        word(WORD(cx));
        word(WORD(cy));
        word(0); // no menu
        word(0); // the dialog class
        text(caption);
        word(8);
        text(L"MS Shell Dlg");
    }

    // A control of a predefined class.
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              const std::wstring& title) {
        head(style, x, y, cx, cy, id);
        word(0xFFFF); // a predefined class by its atom
        word(cls);
        tail(title);
    }
    // A control of a class named (e.g. one of the common controls).
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* cls,
              const std::wstring& title) {
        head(style, x, y, cx, cy, id);
        text(cls);
        tail(title);
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

private:
    void word(WORD w) { data_.push_back(w); }
    void dword(DWORD d) {
        word(LOWORD(d));
        word(HIWORD(d));
    }
    void text(const std::wstring& s) {
        for (wchar_t c : s)
            word(WORD(c));
        word(0);
    }
    void head(DWORD style, short x, short y, short cx, short cy, WORD id) {
        if (data_.size() % 2)
            word(0);
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0); // extended style
        word(WORD(x));
        word(WORD(y));
        word(WORD(cx));
        word(WORD(cy));
        word(id);
    }
    void tail(const std::wstring& title) {
        text(title);
        word(0); // no creation data
    }

    std::vector<WORD> data_;
};
