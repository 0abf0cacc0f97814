// Where stored window bounds go on the screens there are now. Bounds are the window's normal
// bounds without its frame, as the settings file keeps them.
#pragma once

#include <QList>
#include <QRect>

// The strip along a window's top edge that a person takes hold of to move it: where a client-side
// header sits, where the frame's title bar sits once a window manager has placed it, and the
// top of the frame itself in a file written on Windows, which stores the outer bounds.
constexpr int GripRows = 24;
constexpr int GripColumns = 40; // or the window's whole width when it is narrower

// `screens` are the screens' available areas, the primary one first. Bounds stay where they are
// stored as long as some screen shows a piece of their grip strip GripColumns wide (any number
// of its rows), no larger than that screen's area (the one that shows most of the strip).
// Nothing is added above the stored top for a title bar: without a window manager there is
// none, and a window manager keeps its own title bars within reach. Bounds whose strip no
// screen shows so, left from a monitor that is gone, are centred on the primary screen, no
// larger than it. Without screens the bounds stay as they are.
QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens);
