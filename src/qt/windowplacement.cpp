/*
 * Turns Qt rectangles into ScreenRect values (position and size), hands them to
 * screenplacement.h's placeOnScreens, and turns its answer back into a QRect.
 */
#include "windowplacement.h"

#include <vector>

namespace {

ScreenRect toScreenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens) {
    std::vector<ScreenRect> areas;
    areas.reserve(std::size_t(screens.size()));
    for (const QRect& screen : screens)
        areas.push_back(toScreenRect(screen));
    const ScreenRect placed = placeOnScreens(toScreenRect(stored), areas);
    return QRect(placed.left, placed.top, placed.width, placed.height);
}
