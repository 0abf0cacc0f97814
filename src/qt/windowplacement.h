// Where stored window bounds go on the screens there are now. Bounds are the window's normal
// bounds without its frame, as the settings file keeps them.
#pragma once

#include <QList>
#include <QRect>

// `screens` are the screens' available areas, the primary one first; `titleBarHeight` is the
// height of the frame's title bar above the bounds. Bounds whose title bar would show, even in
// part, on some screen stay where they are, no larger than that screen's area (the one that
// shows most of the title bar). Bounds whose title bar shows on no screen, left from a monitor
// that is gone, are centred on the primary screen, no larger than it. Without screens the
// bounds stay as they are.
QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens, int titleBarHeight);
