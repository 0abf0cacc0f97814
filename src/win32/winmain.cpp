// The entry of the Windows program: the window, shown, and its message loop.
#include "form1.h"
#include "startupsteps.h"

#include <algorithm>
#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    // The arguments as the C runtime split them before the program started (quotes and
    // backslashes read as by CommandLineToArgvW, which would load shell32 for this alone).
    startupStep("winmain");
    const std::vector<std::wstring> arguments(__wargv + std::min(__argc, 1), __wargv + __argc);

    TForm1 form(arguments);
    form.OnDestroy = [] { PostQuitMessage(0); };
    ShowWindow(form.handle(), form.Maximized ? SW_SHOWMAXIMIZED : show);
    startupStep("shown");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!form.translate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return int(msg.wParam);
}
