// Where stored window bounds go on the screens there are now (settingsrecord.h clamps what is
// stored to the record's 16 bits). Both programs place their window by these rules; each gives the
// bounds of its own kind (the Qt program the normal bounds without the frame, the Windows
// program the outer frame) and its screens' available areas.
#pragma once

#include <span>

// A rectangle in screen pixels: its top left corner and its size.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The strip along a window's top edge that a person takes hold of to move it: where a
// client-side header sits, where the frame's title bar sits once a window manager has placed
// it, and the top of the frame itself on Windows, which stores the outer bounds.
constexpr int GripRows = 24;
constexpr int GripColumns = 40; // or the window's whole width when it is narrower

// `screens` are the screens' available areas, the primary one first. Bounds stay where they are
// stored as long as some screen shows a piece of their grip strip GripColumns wide (any number
// of its rows), no larger than that screen's area (the one that shows most of the strip).
// Nothing is added above the stored top for a title bar: without a window manager there is
// none, and a window manager keeps its own title bars within reach. Bounds whose strip no
// screen shows so, left from a monitor that is gone, are centred on the primary screen, no
// larger than it. Without screens the bounds stay as they are. A width or height below one is
// left as it is, for the window's minimum size to take over.
ScreenRect placeOnScreens(const ScreenRect& stored, std::span<const ScreenRect> screens);

