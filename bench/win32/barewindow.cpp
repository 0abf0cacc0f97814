// The start-up benchmark's baseline: a bare Win32 window with the program's menu bar and icon
// and nothing else, started and shown the way Scrivora.exe is. Its profiling build
// (scrivora_bareprofile) times the same steps as Scrivora's (startupsteps.h).
#include "form1.h"
#include "startupsteps.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    startupStep("winmain");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        if (message == WM_PAINT)
            startupStep("painted");
        return result;
    };
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON"); // the same icon, from the same resources
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"BareWindow";
    RegisterClassExW(&wc);
    startupStep("window_class");
    const HMENU menuBar = TForm1::buildMenuBar();
    startupStep("menus");
    const HWND hwnd = CreateWindowExW(0, L"BareWindow", L"Scrivora", WS_OVERLAPPEDWINDOW, 275, 243,
                                      800, 600, nullptr, menuBar, instance, nullptr);
    startupStep("window");
    ShowWindow(hwnd, show);
    startupStep("shown");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return int(msg.wParam);
}
