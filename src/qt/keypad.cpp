// The numeric pad's digits.
#include "keypad.h"

#include <QKeyEvent>

#include <cstdint>

namespace {

// The keysyms of the pad's keys, each digit's pair: with Num Lock on, and off.
constexpr std::uint32_t kPadKeysyms[10][2] = {
    {0xFFB0, 0xFF9E}, // KP_0, KP_Insert
    {0xFFB1, 0xFF9C}, // KP_1, KP_End
    {0xFFB2, 0xFF99}, // KP_2, KP_Down
    {0xFFB3, 0xFF9B}, // KP_3, KP_Next (Page Down)
    {0xFFB4, 0xFF96}, // KP_4, KP_Left
    {0xFFB5, 0xFF9D}, // KP_5, KP_Begin
    {0xFFB6, 0xFF98}, // KP_6, KP_Right
    {0xFFB7, 0xFF95}, // KP_7, KP_Home
    {0xFFB8, 0xFF97}, // KP_8, KP_Up
    {0xFFB9, 0xFF9A}, // KP_9, KP_Prior (Page Up)
};

// The same keys as Qt names them, where only its keypad modifier tells them from the others.
constexpr int kPadKeys[10][2] = {
    {Qt::Key_0, Qt::Key_Insert},   {Qt::Key_1, Qt::Key_End},  {Qt::Key_2, Qt::Key_Down},
    {Qt::Key_3, Qt::Key_PageDown}, {Qt::Key_4, Qt::Key_Left}, {Qt::Key_5, Qt::Key_Clear},
    {Qt::Key_6, Qt::Key_Right},    {Qt::Key_7, Qt::Key_Home}, {Qt::Key_8, Qt::Key_Up},
    {Qt::Key_9, Qt::Key_PageUp},
};

} // namespace

int keypadDigit(const QKeyEvent* e) {
    if (const std::uint32_t keysym = e->nativeVirtualKey(); keysym != 0) {
        for (int digit = 0; digit < 10; ++digit)
            if (keysym == kPadKeysyms[digit][0] || keysym == kPadKeysyms[digit][1])
                return digit;
        return -1;
    }
    if (!(e->modifiers() & Qt::KeypadModifier))
        return -1;
    for (int digit = 0; digit < 10; ++digit)
        if (e->key() == kPadKeys[digit][0] || e->key() == kPadKeys[digit][1])
            return digit;
    return -1;
}

int altPadDigit(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    if (!(m & Qt::AltModifier) || (m & (Qt::ControlModifier | Qt::MetaModifier)))
        return -1;
    return keypadDigit(e);
}

bool isModifierKey(int key) {
    return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_NumLock;
}
