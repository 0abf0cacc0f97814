// Walking a number of visual lines up or down from one, the step every caret move by rows,
// every scroll and every mapping of a screen row to the text takes.
#pragma once

#include "textlayout.h"

#include <limits>

// Moves `vl` by `rows` visual lines (down when positive, up when negative), stopping at the
// document's ends, and going down no further once a line starting at or after `lastStart`
// is reached. Returns the rows actually moved, with the sign of `rows`.
inline int walkRows(const TextLayout& layout, VisualLine& vl, int rows,
                    Position lastStart = std::numeric_limits<Position>::max()) {
    int moved = 0;
    while (moved < rows && vl.start < lastStart && layout.next(vl))
        ++moved;
    while (moved > rows && layout.prev(vl))
        --moved;
    return moved;
}
