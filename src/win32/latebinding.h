// System functions the program needs only for a command - the file dialogs, the default
// printer, files dropped on the window, the per-user settings folder - taken from their DLLs
// on first use, so that the program starts with the DLLs a bare window starts with. Under Wine
// loading comdlg32 (with the common controls and the print spooler it pulls in) costs a few
// hundred milliseconds, more than the rest of the start.
//
//     LATE_BOUND(L"comdlg32.dll", GetOpenFileNameW)(&ofn);
//
// calls the function with the type of its declaration in the system headers; a DLL or a
// function that cannot be found throws ScrivoraError, which the window shows in the error box.
#pragma once

#include <windows.h>

// The address of `function` in `dll`, which is loaded on the first call and stays loaded.
FARPROC lateBoundAddress(const wchar_t* dll, const char* function);

template <typename Function> Function* lateBound(const wchar_t* dll, const char* function) {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void (*)()>(lateBoundAddress(dll, function)));
}

// decltype names the function's type without referring to the function, so no import of it
// is made.
#define LATE_BOUND(dll, function) (lateBound<decltype(function)>(dll, #function))
