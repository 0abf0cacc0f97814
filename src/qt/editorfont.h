// EditorFont: the editor's font size, the DOS face drawn for it on the widget's screen, and
// the cell of the grid that face gives. Any point size is kept as set; the face drawn is
// clamped to a sane pixel size.
#pragma once

#include "glyphpainter.h"

#include <QFont>

class QWidget;

class EditorFont {
public:
    // Measures on `widget`'s screen (its dpi, and its device for the cell).
    explicit EditorFont(QWidget* widget) : widget_(widget) {}

    int pointSize() const { return pointSize_; }
    void setPointSize(int points);
    // Takes the face again for the current screen and style.
    void apply();
    // The face drawn; font() is its outline font.
    const dosface::Face& face() const { return face_; }
    const QFont& font() const { return face_.font; }
    const glyphpainter::CellMetrics& cell() const { return cell_; }
    // The cell that `points` would give, without taking that size.
    glyphpainter::CellMetrics cellFor(int points) const;
    // The pixel size drawn for `points` at `dpi`.
    static int pixelSize(int points, double dpi);

private:
    double dpi() const;

    QWidget* widget_;
    int pointSize_ = 10;
    dosface::Face face_;
    glyphpainter::CellMetrics cell_;
};
