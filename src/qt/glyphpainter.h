// Drawing the DOS glyph of a byte into one cell, for the screen and the printer, and a cache
// of the 256 glyphs per face, device pixel ratio and colour.
//
// A bitmap face (the VGA font) is drawn pixel for pixel, each font pixel a block of whole
// device pixels. With an outline font, box-drawing and block characters (U+2500-U+259F) are
// drawn as geometry filling the cell rectangle, so that lines, shades and blocks of
// neighbouring cells meet without gaps whatever font is installed; every other glyph is drawn
// as text, centred in its cell.
#pragma once

#include "dosface.h"
#include "lrucache.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <bitset>
#include <cstdint>

class QPainter;

namespace glyphpainter {

// The grid cell of a font on a device: every glyph is placed at column * width.
struct CellMetrics {
    int width = 1;
    int height = 1;
    int ascent = 1;
};
CellMetrics cellMetrics(const QFont& font, QPaintDevice* device = nullptr);
// The cell of a face: the bitmap's size times its scale, or the outline font's cell.
CellMetrics cellMetrics(const dosface::Face& face, QPaintDevice* device = nullptr);

// True for the characters drawn as geometry rather than as text.
bool isGeometric(char32_t ch);

// Draws a geometric character filling `cell` (device pixels of the painter, which must have
// no scaling applied). Does nothing for other characters.
void drawGeometric(QPainter& painter, const QRect& cell, char32_t ch, const QColor& color);

// Draws the glyph of `byte` in the cell at `origin` (painter coordinates): geometric
// characters as geometry, blanks not at all, the others as text with `painter`'s font.
void drawGlyph(QPainter& painter, QPoint origin, const CellMetrics& cell, std::uint8_t byte,
               const QColor& color);

// The 256 glyphs of one face, pixel ratio and colour, drawn on demand into one image of
// 16 x 16 cells in device pixels.
class GlyphAtlas {
public:
    GlyphAtlas(const dosface::Face& face, const CellMetrics& cell, qreal dpr, QColor color);
    // The cell of `byte` in image(), drawn first if needed.
    QRect source(std::uint8_t byte);
    const QImage& image() const { return image_; }

    const dosface::Face& face() const { return face_; }
    qreal devicePixelRatio() const { return dpr_; }
    QColor color() const { return color_; }

private:
    void drawBitmap(const QRect& r, std::uint8_t byte);

    dosface::Face face_;
    CellMetrics cell_;
    qreal dpr_;
    QColor color_;
    QSize deviceCell_;
    QImage image_;
    std::bitset<256> drawn_;
};

// A few atlases, most recently used first.
class GlyphCache {
public:
    GlyphAtlas& atlas(const dosface::Face& face, const CellMetrics& cell, qreal dpr, QColor color);
    void clear() { atlases_.clear(); }

private:
    struct Key {
        dosface::Face face;
        qreal dpr;
        QColor color;
        bool operator==(const Key&) const = default;
    };
    LruCache<Key, GlyphAtlas> atlases_{6};
};

} // namespace glyphpainter
