/*
 * Runs the modeless progress dialog of a print. The constructor builds the dialog from an
 * in-memory template and disables the owner. step() moves the bar and pumps the waiting messages,
 * and the dialog procedure records a cancel on the object it finds through DWLP_USER.
 */
#include "printprogress.h"

#include "dialogtemplate.h"
#include "latebinding.h"

#include <commctrl.h>

namespace {

// How long a print runs before its window shows, and the bar's steps.
constexpr ULONGLONG kShowAfterMs = 300;
// The bar runs from 0 to 1000, so step(0.25) sets position 250.
constexpr int kBarSteps = 1000;

} // namespace

PrintProgressWindow::PrintProgressWindow(HWND owner) : owner_(owner), started_(GetTickCount64()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    LATE_BOUND(L"comctl32.dll", InitCommonControlsEx)(&controls);
    using T = DialogTemplate;
    T t(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 3, 186, 62, L"Scrivora");
    t.item(SS_LEFT, 7, 7, 172, 9, kPrintProgressLabel, T::kStatic, L"Printing...");
    t.item(0, 7, 20, 172, 10, kPrintProgressBar, PROGRESS_CLASSW, L"");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 68, 38, 50, 14, IDCANCEL, T::kButton, L"Cancel");
    dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, &proc,
                                         reinterpret_cast<LPARAM>(this));
    if (dialog_)
        SendDlgItemMessageW(dialog_, kPrintProgressBar, PBM_SETRANGE32, 0, kBarSteps);
    if (owner_)
        ownerWasEnabled_ = !EnableWindow(owner_, FALSE);
}

PrintProgressWindow::~PrintProgressWindow() {
    // The owner first, so that it is the window activated when this one goes.
    if (owner_ && ownerWasEnabled_)
        EnableWindow(owner_, TRUE);
    if (dialog_)
        DestroyWindow(dialog_);
}

bool PrintProgressWindow::step(double done) {
    // Without a dialog nothing is shown or pumped, and step only reports the cancel state.
    if (!dialog_)
        return !cancelled_;
    SendDlgItemMessageW(dialog_, kPrintProgressBar, PBM_SETPOS, WPARAM(done * kBarSteps), 0);
    if (!IsWindowVisible(dialog_) && GetTickCount64() - started_ >= kShowAfterMs)
        ShowWindow(dialog_, SW_SHOW);
    MSG msg;
    while (!cancelled_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The main loop's GetMessageW will not see this removed WM_QUIT, so it is posted
            // again, and the print is cancelled.
            PostQuitMessage(int(msg.wParam)); // for the main loop, once the print is over
            cancelled_ = true;
            break;
        }
        if (!IsDialogMessageW(dialog_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return !cancelled_;
}

INT_PTR CALLBACK PrintProgressWindow::proc(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The object pointer passed to CreateDialogIndirectParamW is kept with the dialog, so
        // later messages reach its fields.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        if (auto* self =
                reinterpret_cast<PrintProgressWindow*>(GetWindowLongPtrW(dialog, DWLP_USER)))
            self->cancelled_ = true;
        return TRUE;
    }
    return FALSE;
}
