// The editor's font size: any point size is kept as set, the face drawn is clamped to a sane
// pixel size, and zoom steps go to the nearest size that draws other cells. Both front ends
// measure the cells of their own faces; the rules are here.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace fontsize {

// The sizes the settings file holds, and so the sizes zoom keeps to.
constexpr int kMinPoints = 1;
constexpr int kMaxPoints = 255;
// Drawing stays within these pixel sizes, whatever size is set.
constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 128;

// The pixel size drawn for `points` at `dpi`.
inline int pixelSize(int points, double dpi) {
    const double px =
        std::clamp(double(points) * dpi / 72.0, double(kMinPixelSize), double(kMaxPixelSize));
    return int(std::lround(px));
}

// The size `steps` zoom steps from `points` (up when positive). Each step goes to the nearest
// size in its direction whose cell differs, `cellFor(size)` giving a size's cell as anything
// comparable with ==: one point with an outline face, the next whole multiple with a bitmap
// face that only grows by whole pixels. Where no size within the range differs, a step is one
// point; a size set from outside the range comes into it.
template <class CellFor> int zoomed(int points, int steps, CellFor cellFor) {
    const int direction = steps < 0 ? -1 : 1;
    std::int64_t size = points;
    for (int i = 0; i < std::abs(steps); ++i) {
        const int plain = int(std::clamp<std::int64_t>(size + direction, kMinPoints, kMaxPoints));
        if (size < kMinPoints || size > kMaxPoints) {
            size = plain;
            continue;
        }
        const auto now = cellFor(int(size));
        int next = plain;
        for (; next >= kMinPoints && next <= kMaxPoints; next += direction)
            if (!(cellFor(next) == now))
                break;
        size = next >= kMinPoints && next <= kMaxPoints ? next : plain;
    }
    return int(size);
}

} // namespace fontsize
