// The numeric pad's digits as Alt codes are typed with them, in the editor and in the find
// field alike.
#pragma once

class QKeyEvent;

// The digit 0-9 of a key of the numeric pad, whatever the Num Lock state (without it the pad's
// keys carry moves: Insert is 0, End 1, Down 2 ...), as DOS and Windows read Alt codes; -1 for
// any other key. The pad is known by the native key where the platform gives it (the X11
// keysyms KP_0 ... KP_9, KP_Insert ...; on Wayland too, where Qt reports no keypad
// modifier), else by Qt's keypad modifier.
int keypadDigit(const QKeyEvent* e);

// keypadDigit() of a key pressed with Alt and without Ctrl or Meta; -1 otherwise.
int altPadDigit(const QKeyEvent* e);

// Keys that come between the digits of an Alt code without ending it: the modifiers, and Num
// Lock, which a program typing pad digits (xdotool) may press around each one.
bool isModifierKey(int key);
