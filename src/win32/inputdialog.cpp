// The dialog is a template built in memory (no resource file): DLGTEMPLATE, then each
// control's DLGITEMTEMPLATE, every item on a DWORD boundary, strings as UTF-16 in place.
#include "inputdialog.h"

#include <vector>

namespace {

class Template {
public:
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
    void align() {
        if (data_.size() % 2)
            word(0);
    }
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              const std::wstring& title) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0); // extended style
        word(WORD(x));
        word(WORD(y));
        word(WORD(cx));
        word(WORD(cy));
        word(id);
        word(0xFFFF); // a predefined class by its atom
        word(cls);
        text(title);
        word(0); // no creation data
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

private:
    std::vector<WORD> data_;
};

struct State {
    std::wstring* value;
};

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* state = reinterpret_cast<State*>(lParam);
        SetDlgItemTextW(dialog, kInputQueryEdit, state->value->c_str());
        SendDlgItemMessageW(dialog, kInputQueryEdit, EM_SETSEL, 0, -1);
        return TRUE; // the focus goes to the edit box, the first control that takes it
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
            const HWND edit = GetDlgItem(dialog, kInputQueryEdit);
            std::wstring text(std::size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
            text.resize(std::size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
            *state->value = text;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

bool InputQuery(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                std::wstring& value) {
    constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
    Template t;
    t.dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.dword(0);
    t.word(4); // controls
    t.word(0);
    t.word(0);
    t.word(180);
    t.word(64);
    t.word(0); // no menu
    t.word(0); // the dialog class
    t.text(caption);
    t.word(8);
    t.text(L"MS Shell Dlg");
    t.item(SS_LEFT, 7, 7, 166, 9, kInputQueryPrompt, kStatic, prompt);
    t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 19, 166, 13, kInputQueryEdit, kEdit, L"");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 69, 42, 50, 14, IDOK, kButton, L"OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 123, 42, 50, 14, IDCANCEL, kButton, L"Cancel");
    State state{&value};
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, dialogProc,
                                   reinterpret_cast<LPARAM>(&state)) == IDOK;
}
