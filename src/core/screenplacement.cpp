#include "screenplacement.h"

#include <algorithm>

namespace {

// The part of `a` that `b` covers; a width or height of zero or less when none.
ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    const long long left = std::max(a.left, b.left);
    const long long top = std::max(a.top, b.top);
    const long long right = std::min<long long>(a.left + 0LL + a.width, b.left + 0LL + b.width);
    const long long bottom = std::min<long long>(a.top + 0LL + a.height, b.top + 0LL + b.height);
    return {int(left), int(top), int(std::max(right - left, 0LL)),
            int(std::max(bottom - top, 0LL))};
}

// The middle pixel of a span of pixels: with an even size, the first of the two middle ones
// (rounded toward zero where the span lies left of or above the origin).
long long centre(long long start, long long size) {
    return (start + (start + size - 1)) / 2;
}

} // namespace

ScreenRect placeOnScreens(const ScreenRect& stored, std::span<const ScreenRect> screens) {
    if (screens.empty())
        return stored;
    // The strip is at least a pixel wide, whatever the stored width.
    const ScreenRect strip{stored.left, stored.top, std::max(stored.width, 1), GripRows};
    const int reachable = std::min(GripColumns, strip.width);
    const ScreenRect* home = nullptr;
    long long shown = 0;
    for (const ScreenRect& screen : screens) {
        const ScreenRect part = intersection(screen, strip);
        const long long area = (long long)part.width * part.height;
        if (area > 0 && part.width >= reachable && area > shown) {
            home = &screen;
            shown = area;
        }
    }
    const ScreenRect& area = home ? *home : screens.front();
    // Far larger than any screen, a window costs memory and time for nothing (its backing
    // store grows with it) and cannot be handled.
    const int width = std::min(stored.width, area.width);
    const int height = std::min(stored.height, area.height);
    if (home)
        return {stored.left, stored.top, width, height};
    // The window's centre pixel on the screen's; a size below one is centred as none.
    const long long halfWidth = (std::max(width, 0) - 1) / 2;
    const long long halfHeight = (std::max(height, 0) - 1) / 2;
    return {int(centre(area.left, area.width) - halfWidth),
            int(centre(area.top, area.height) - halfHeight), width, height};
}
