// The window's menus as Win32 menu handles, apart from the window so that a program can build
// the same menu bar without the rest of it (the start-up benchmark's bare window does).
#pragma once

#include <initializer_list>
#include <windows.h>

struct MenuEntry {
    WORD id; // 0 for a separator
    const wchar_t* caption;
    bool enabled = true;
};

// A popup menu of `entries`, in their order.
HMENU buildMenu(std::initializer_list<MenuEntry> entries);
