// Answering the dialogs and message boxes a window of the program shows, from a second
// thread, while the window's modal loop runs on the test's own.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <windows.h>

// Answers the next dialog or message box the window shows: records its caption and text, then
// lets `act` answer it (OK by default). Waits for the box on a thread of its own while the
// window's modal loop runs on this one.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(HWND)> act = {})
        : act_(std::move(act)), thread_([this] { watch(); }) {}
    ~DialogAnswerer() { finish(); }
    // Stops watching; returns whether a box was seen.
    bool finish() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return seen_;
    }
    std::wstring title, text;

private:
    void watch() {
        for (int i = 0; i < 2000 && !stop_; ++i) {
            HWND found = nullptr;
            EnumWindows(
                [](HWND w, LPARAM out) -> BOOL {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    wchar_t cls[64] = {};
                    GetClassNameW(w, cls, 64);
                    if (pid == GetCurrentProcessId() && IsWindowVisible(w) &&
                        std::wstring(cls) == L"#32770") {
                        *reinterpret_cast<HWND*>(out) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&found));
            if (found) {
                Sleep(100); // until the dialog has filled its boxes
                wchar_t buffer[4096] = {};
                GetWindowTextW(found, buffer, 4096);
                title = buffer;
                buffer[0] = 0;
                GetDlgItemTextW(found, 0xFFFF, buffer, 4096); // a message box's text
                text = buffer;
                seen_ = true;
                if (act_)
                    act_(found);
                else
                    PostMessageW(found, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    }
    std::function<void(HWND)> act_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::thread thread_;
};
