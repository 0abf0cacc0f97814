#include "editorfont.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Font sizes drawn: any point size set is kept, but drawing stays within these pixel sizes.
constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 128;

} // namespace

int EditorFont::pixelSize(int points, double dpi) {
    const double px =
        std::clamp(double(points) * dpi / 72.0, double(kMinPixelSize), double(kMaxPixelSize));
    return int(std::lround(px));
}

double EditorFont::dpi() const {
    return widget_->logicalDpiY() > 0 ? widget_->logicalDpiY() : 96.0;
}

void EditorFont::setPointSize(int points) {
    pointSize_ = points;
    apply();
}

void EditorFont::apply() {
    face_ = dosface::choose(pixelSize(pointSize_, dpi()));
    cell_ = glyphpainter::cellMetrics(face_, widget_);
}

glyphpainter::CellMetrics EditorFont::cellFor(int points) const {
    return glyphpainter::cellMetrics(dosface::choose(pixelSize(points, dpi())), widget_);
}
