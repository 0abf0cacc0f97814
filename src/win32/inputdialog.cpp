/*
 * Builds a dialog template in memory for a one-line text prompt and runs it modally. The caller's
 * string reaches the dialog procedure through a State passed as the creation parameter and kept in
 * DWLP_USER. The string is written only on OK.
 */
#include "inputdialog.h"

#include "dialogtemplate.h"

namespace {

struct State {
    std::wstring* value;
};

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Kept so that WM_COMMAND, which gets no creation parameter, can find the caller's string.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* state = reinterpret_cast<State*>(lParam);
        SetDlgItemTextW(dialog, kInputQueryEdit, state->value->c_str());
        // Selecting 0 to -1 selects all of the offered text, so typing replaces it.
        SendDlgItemMessageW(dialog, kInputQueryEdit, EM_SETSEL, 0, -1);
        return TRUE; // the focus goes to the edit box, the first control that takes it
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
            const HWND edit = GetDlgItem(dialog, kInputQueryEdit);
            // One extra character for the null that GetWindowTextW writes; the resize then trims
            // to the count it copied.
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
    // Messages left unhandled go to the system's dialog handling, which turns Esc and the close
    // box into IDCANCEL.
    return FALSE;
}

} // namespace

bool InputQuery(HWND owner, const std::wstring& caption, const std::wstring& prompt,
                std::wstring& value) {
    using T = DialogTemplate;
    T t(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, 180, 64, caption);
    t.item(SS_LEFT, 7, 7, 166, 9, kInputQueryPrompt, T::kStatic, prompt);
    t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 19, 166, 13, kInputQueryEdit, T::kEdit, L"");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 69, 42, 50, 14, IDOK, T::kButton, L"OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 123, 42, 50, 14, IDCANCEL, T::kButton, L"Cancel");
    // DialogBoxIndirectParamW returns only when the dialog ends, so the pointer to this local
    // stays valid for the dialog's whole life.
    State state{&value};
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, dialogProc,
                                   reinterpret_cast<LPARAM>(&state)) == IDOK;
}
