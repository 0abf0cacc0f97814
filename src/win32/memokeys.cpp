// Memo's keys: typing a character as its DOS byte, and what each key does through the core
// (moves, Shift to select, the editing keys, Insert, undo and redo, Alt with a number on the
// numeric pad, which types its byte when Alt is let go).
#include "memo.h"

#include <algorithm>
#include <utility>

namespace {

bool down(int key) {
    return GetKeyState(key) < 0;
}

// The digit of a key of the numeric pad: with Num Lock on its own key code, with it off the
// pad's scan code on a key that is not one of the grey keys (those come marked extended).
int padDigit(WPARAM key, LPARAM lParam) {
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return int(key - VK_NUMPAD0);
    if (lParam & (1 << 24))
        return -1;
    static constexpr std::pair<WPARAM, UINT> kPad[10] = {
        {VK_INSERT, 0x52}, {VK_END, 0x4F},   {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_LEFT, 0x4B},
        {VK_CLEAR, 0x4C},  {VK_RIGHT, 0x4D}, {VK_HOME, 0x47}, {VK_UP, 0x48},   {VK_PRIOR, 0x49},
    };
    const UINT scan = (UINT(lParam) >> 16) & 0xFF;
    for (int digit = 0; digit < 10; ++digit)
        if (kPad[digit].first == key && kPad[digit].second == scan)
            return digit;
    return -1;
}

} // namespace

void Memo::typeCharacter(char32_t c) {
    if (!core_.typeText(std::u32string_view(&c, 1)))
        MessageBeep(MB_OK); // no DOS glyph for it
}

// A key pressed; false when it is not the editor's (then the system handles it: menus, Alt+F4).
bool Memo::keyDown(WPARAM key, LPARAM lParam, bool alt) {
    const bool ctrl = down(VK_CONTROL), shift = down(VK_SHIFT);
    swallowAltChar_ = false;
    // Alt and a number on the numeric pad type the byte of that number when Alt is let go.
    if (alt && !ctrl) {
        if (const int digit = padDigit(key, lParam); digit >= 0) {
            core_.altPadDigit(digit);
            return true;
        }
    }
    // A fresh Alt, or any other key, starts the number over; Alt held repeats its key.
    const bool modifier = key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
                          key == VK_LWIN || key == VK_RWIN || key == VK_NUMLOCK;
    if (!modifier || (key == VK_MENU && !(lParam & (1 << 30))))
        core_.cancelAltNumber();
    // A key with Alt is a user reaching for the menus, and never types.
    if (alt)
        return false;

    using M = EditorCore::Motion;
    struct Move {
        WPARAM key;
        M plain, withCtrl;
    };
    static constexpr Move kMoves[] = {
        {VK_RIGHT, M::NextChar, M::NextWord},     {VK_LEFT, M::PreviousChar, M::PreviousWord},
        {VK_HOME, M::RowStart, M::DocumentStart}, {VK_END, M::RowEnd, M::DocumentEnd},
        {VK_DOWN, M::NextRow, M::NextRow},        {VK_UP, M::PreviousRow, M::PreviousRow},
        {VK_NEXT, M::NextPage, M::NextPage},      {VK_PRIOR, M::PreviousPage, M::PreviousPage},
    };
    for (const Move& m : kMoves)
        if (m.key == key) {
            core_.move(ctrl ? m.withCtrl : m.plain, shift, view_.fullRows());
            return true;
        }

    switch (key) {
    case 'Z':
        if (ctrl && !shift)
            core_.undo();
        else if (ctrl && shift)
            core_.redo();
        return ctrl;
    case 'Y':
        if (ctrl && !shift)
            core_.redo();
        return ctrl;
    case 'A':
        if (ctrl && !shift)
            core_.selectAll();
        return ctrl;
    case VK_DELETE:
        if (shift)
            return false; // Cut, the window's
        if (ctrl)
            core_.deleteWordForward();
        else
            core_.deleteForward();
        return true;
    case VK_BACK:
        if (ctrl)
            core_.deleteWordBackward();
        else
            core_.deleteBackward();
        return true;
    case VK_RETURN:
        core_.typeLineBreak();
        return true;
    case VK_TAB:
        if (ctrl)
            return false;
        core_.typeBytes("\t");
        return true;
    case VK_INSERT:
        if (ctrl || shift)
            return false; // Copy and Paste, the window's
        core_.setOverwriteMode(!core_.overwriteMode());
        return true;
    case VK_OEM_PLUS: // the = key, + with Shift
    case VK_ADD:
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
        if (!ctrl)
            return false;
        zoom(key == VK_OEM_MINUS || key == VK_SUBTRACT ? -1 : 1);
        return true;
    default:
        return false;
    }
}
