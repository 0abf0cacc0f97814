// Stored window bounds on the screens there are now, for the Qt window: the rule is
// screenplacement.h's. Bounds are the window's normal bounds without its frame, as the
// settings file keeps them.
#pragma once

#include "screenplacement.h"

#include <QList>
#include <QRect>

// `screens` are the screens' available areas, the primary one first (see screenplacement.h).
QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens);
