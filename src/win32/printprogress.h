// The window a print shows while it runs: "Printing...", a bar of how far it has come, and
// "Cancel". It is modeless: the print calls step() between pages, which runs the messages
// waiting meanwhile (this window's, repaints, the timer), so the program stays alive and the
// Cancel button works. The owner is disabled while it lives, so that nothing edits the
// document being printed. It shows itself only once a print has run for a moment, so that a
// short print does not flash it.
#pragma once

#include <windows.h>

class PrintProgressWindow {
public:
    explicit PrintProgressWindow(HWND owner);
    ~PrintProgressWindow();
    PrintProgressWindow(const PrintProgressWindow&) = delete;
    PrintProgressWindow& operator=(const PrintProgressWindow&) = delete;

    // Shows `done` (0 to 1) and runs the messages waiting; false once Cancel was pressed (or
    // Esc, or the close box), or the program was asked to quit.
    bool step(double done);

    HWND handle() const { return dialog_; }

private:
    static INT_PTR CALLBACK proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND owner_;
    HWND dialog_ = nullptr;
    bool ownerWasEnabled_ = false;
    bool cancelled_ = false;
    ULONGLONG started_;
};

// The control ids of the window's parts, for tests.
constexpr int kPrintProgressLabel = 100;
constexpr int kPrintProgressBar = 101;
