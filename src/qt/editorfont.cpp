/*
 * Keeps the point size and derives the face and cell from it. apply() and cellFor() both choose
 * through dosface at the widget's dpi. Only apply() stores the result, so cellFor() lets zoom
 * measure sizes without taking them.
 */
#include "editorfont.h"

#include "fontsize.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

int EditorFont::pixelSize(int points, double dpi) {
    return fontsize::pixelSize(points, dpi);
}

double EditorFont::dpi() const {
    // Falls back to 96 dpi when the widget reports no positive dpi.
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
