// Stored window bounds fitted to today's screens.
#include "windowplacement.h"

#include <algorithm>

QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return stored;
    // A stored width or height below one is left to the window's minimum size, as always; the
    // strip is then at least a pixel wide.
    const QRect strip(stored.left(), stored.top(), std::max(stored.width(), 1), GripRows);
    const int reachable = std::min(GripColumns, strip.width());
    const QRect* home = nullptr;
    qint64 shown = 0;
    for (const QRect& screen : screens) {
        const QRect part = screen.intersected(strip);
        const qint64 area = qint64(part.width()) * part.height();
        if (!part.isEmpty() && part.width() >= reachable && area > shown) {
            home = &screen;
            shown = area;
        }
    }
    const QRect area = home ? *home : screens.first();
    // Far larger than any screen, a window costs memory and time for nothing (its backing
    // store grows with it) and cannot be handled.
    const QSize size(std::min(stored.width(), area.width()),
                     std::min(stored.height(), area.height()));
    if (home)
        return QRect(stored.topLeft(), size);
    QRect centred(QPoint(), size.expandedTo(QSize(0, 0)));
    centred.moveCenter(area.center());
    return QRect(centred.topLeft(), size);
}
