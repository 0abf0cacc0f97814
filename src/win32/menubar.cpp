// The menu bar of TForm1 (File, Edit, Format, Help) and the menus it is made of. This file
// uses nothing but user32, so the start-up benchmark's bare window, which shows the same menu
// bar, loads what a bare window loads and no more.
#include "menubar.h"
#include "form1.h"

HMENU buildMenu(std::initializer_list<MenuEntry> entries) {
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& e : entries) {
        if (e.id == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING | (e.enabled ? MF_ENABLED : MF_GRAYED), e.id, e.caption);
    }
    return menu;
}

HMENU TForm1::buildMenuBar() {
    const HMENU file = buildMenu({{New1, L"New               \tCtrl+N"},
                                  {Rpen1, L"Open...\tCtrl+O"},
                                  {Save1, L"Save\tCtrl+S"},
                                  {SaveAs1, L"Save As..."},
                                  {0, nullptr},
                                  {Print1, L"Print\tCtrl+P"},
                                  {0, nullptr},
                                  {Exit1, L"Exit"}});
    const HMENU edit = buildMenu({{Undo1, L"Undo           \tCtrl+Z", false},
                                  {0, nullptr},
                                  {Cut1, L"Cut\tCtrl+X", false},
                                  {Copy1, L"Copy\tCtrl+C", false},
                                  {Paste1, L"Paste\tCtrl+V", false},
                                  {Delete1, L"Delete\tDel", false},
                                  {0, nullptr},
                                  {SelectAll1, L"Select All\tCtrl+A"}});
    const HMENU format =
        buildMenu({{WordWrap1, L"Word Wrap"}, {0, nullptr}, {SetFontSize1, L"Font Size..."}});
    const HMENU help =
        buildMenu({{Changelog1, L"Changelog"}, {N8, L"About Scrivora"}, {Vista1, L"Vista"}});
    const HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"Edit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(format), L"Format");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Help");
    return bar;
}
