/*
 * Measures a grid cell for an outline font or a bitmap face, and draws a DOS byte's glyph into
 * such a cell. drawGlyph maps the byte through dosglyphs::toUnicode and takes one of three paths:
 * blanks are skipped, box-drawing, block and shade characters are filled as rectangles worked out
 * from the cell, and anything else goes through QPainter::drawText. GlyphAtlas::source draws each
 * of the 256 bytes into its 16 x 16 image the first time that byte is asked for, and marks it in a
 * bitset so it is drawn only once. A bitmap face is drawn pixel by pixel; an outline face is drawn
 * through drawGeometric or drawGlyph. GlyphCache keys its atlases by face, pixel ratio and colour,
 * so a change in any of them gives a different atlas.
 */
#include "glyphpainter.h"

#include "dosglyphs.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace glyphpainter {

// The width is the advance of 'M' and the height is the line height, each at least 1, so a cell
// never has zero size. The ascent is clamped into [0, height] so the baseline stays inside the
// cell. Without a device, QFontMetrics measures on its default device.
CellMetrics cellMetrics(const QFont& font, QPaintDevice* device) {
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    CellMetrics m;
    m.width = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    m.height = std::max(1, fm.height());
    m.ascent = std::clamp(fm.ascent(), 0, m.height);
    return m;
}

// For a bitmap face an 8x16 bitmap at scale 2 gives a 16x32 cell. The ascent is fixed at three
// quarters of the height, 24 there.
CellMetrics cellMetrics(const dosface::Face& face, QPaintDevice* device) {
    if (!face.bitmap)
        return cellMetrics(face.font, device);
    CellMetrics m;
    m.width = face.bitmap->width * face.scale;
    m.height = face.bitmap->height * face.scale;
    m.ascent = m.height * 3 / 4;
    return m;
}

namespace {

// The arms of a box-drawing character: 0 none, 1 light, 2 double.
struct Arms {
    // Each value comes from one digit of the boxArms table, so only 0, 1 or 2 occur.
    int up = 0, down = 0, left = 0, right = 0;
};

// The line characters of the DOS character set, as "up down left right".
bool boxArms(char32_t ch, Arms& a) {
    const char* s = nullptr;
    switch (ch) {
    case 0x2500:
        s = "0011";
        break; // ─
    case 0x2502:
        s = "1100";
        break; // │
    case 0x250C:
        s = "0101";
        break; // ┌
    case 0x2510:
        s = "0110";
        break; // ┐
    case 0x2514:
        s = "1001";
        break; // └
    case 0x2518:
        s = "1010";
        break; // ┘
    case 0x251C:
        s = "1101";
        break; // ├
    case 0x2524:
        s = "1110";
        break; // ┤
    case 0x252C:
        s = "0111";
        break; // ┬
    case 0x2534:
        s = "1011";
        break; // ┴
    case 0x253C:
        s = "1111";
        break; // ┼
    case 0x2550:
        s = "0022";
        break; // ═
    case 0x2551:
        s = "2200";
        break; // ║
    case 0x2552:
        s = "0102";
        break; // ╒
    case 0x2553:
        s = "0201";
        break; // ╓
    case 0x2554:
        s = "0202";
        break; // ╔
    case 0x2555:
        s = "0120";
        break; // ╕
    case 0x2556:
        s = "0210";
        break; // ╖
    case 0x2557:
        s = "0220";
        break; // ╗
    case 0x2558:
        s = "1002";
        break; // ╘
    case 0x2559:
        s = "2001";
        break; // ╙
    case 0x255A:
        s = "2002";
        break; // ╚
    case 0x255B:
        s = "1020";
        break; // ╛
    case 0x255C:
        s = "2010";
        break; // ╜
    case 0x255D:
        s = "2020";
        break; // ╝
    case 0x255E:
        s = "1102";
        break; // ╞
    case 0x255F:
        s = "2201";
        break; // ╟
    case 0x2560:
        s = "2202";
        break; // ╠
    case 0x2561:
        s = "1120";
        break; // ╡
    case 0x2562:
        s = "2210";
        break; // ╢
    case 0x2563:
        s = "2220";
        break; // ╣
    case 0x2564:
        s = "0122";
        break; // ╤
    case 0x2565:
        s = "0211";
        break; // ╥
    case 0x2566:
        s = "0222";
        break; // ╦
    case 0x2567:
        s = "1022";
        break; // ╧
    case 0x2568:
        s = "2011";
        break; // ╨
    case 0x2569:
        s = "2022";
        break; // ╩
    case 0x256A:
        s = "1122";
        break; // ╪
    case 0x256B:
        s = "2211";
        break; // ╫
    case 0x256C:
        s = "2222";
        break; // ╬
    default:
        return false;
    }
    // Each digit character minus '0' gives its level, so "0102" (╒) yields a light down arm and a
    // double right arm.
    a = {s[0] - '0', s[1] - '0', s[2] - '0', s[3] - '0'};
    return true;
}

// Lines of thickness t through the middle of the cell; a double line is two lines at a
// distance t from the middle one's place. Each arm runs from the cell's edge to where it
// meets the others, so that corners close and neighbouring cells join.
void drawBox(QPainter& p, const QRect& r, const Arms& a, const QColor& color) {
    const int w = r.width(), h = r.height();
    // Line thickness is an eighth of the shorter side, rounded and at least 1. For a 16x32 device
    // cell, t = 2, vx = 7 and hy = 15, so double lines sit at rows 13 and 17 with a gap of one
    // thickness between them.
    const int t = std::max(1, int(std::lround(std::min(w, h) / 8.0)));
    const int d = t;
    const int vx = (w - t) / 2; // left edge of the vertical middle line
    const int hy = (h - t) / 2; // top edge of the horizontal middle line
    // Both helpers take offsets inside the cell and skip empty or reversed spans, so an arm whose
    // end falls before its start draws nothing.
    auto hline = [&](int x0, int x1, int y) {
        if (x1 > x0)
            p.fillRect(QRect(r.x() + x0, r.y() + y, x1 - x0, t), color);
    };
    auto vline = [&](int y0, int y1, int x) {
        if (y1 > y0)
            p.fillRect(QRect(r.x() + x, r.y() + y0, t, y1 - y0), color);
    };

    // Where a light arm stops against the crossing lines: at the middle when it crosses
    // nothing double or continues straight on, else at the near or the far double line.
    auto lightInner = [&](int crossA, int crossB, bool straight, int mid) {
        // This gives the span where a light arm meets the crossing lines. In ╒ the light down arm
        // meets one double crossing, so it starts at hy - d (13 in the 16x32 example) and covers
        // both horizontal lines. In ╟, with a double line both up and down, the right arm starts
        // at vx + d and only touches the near vertical line.
        if (straight || std::max(crossA, crossB) < 2)
            return std::pair{mid, mid + t};
        if (crossA == 2 && crossB == 2)
            return std::pair{mid + d, mid - d + t}; // stop at the near line
        return std::pair{mid - d, mid + d + t};     // cover both lines
    };
    // An arm running to the far edge (right, down) starts at the start of that span; an arm from
    // the near edge (left, up) ends at its end.
    if (a.right == 1)
        hline(lightInner(a.up, a.down, a.left == 1, vx).first, w, hy);
    if (a.left == 1)
        hline(0, lightInner(a.up, a.down, a.right == 1, vx).second, hy);
    if (a.down == 1)
        vline(lightInner(a.left, a.right, a.up == 1, hy).first, h, vx);
    if (a.up == 1)
        vline(0, lightInner(a.left, a.right, a.down == 1, hy).second, vx);

    // A double arm's line on one side of the middle turns at the crossing double arm on
    // its own side (inner corner), else at the one on the other side (outer corner).
    auto doubleStart = [&](int same, int other, int mid) {
        // For ╔ (0202) the right arm's upper line has no double arm on its own side, so it starts
        // at vx - d, the outer corner. Its lower line starts at vx + d, the inner corner. The down
        // arm's two lines mirror this, so both corners close.
        if (same == 2)
            return mid + d;
        if (other == 2)
            return mid - d;
        return mid;
    };
    // This mirrors doubleStart for arms that end at the crossing; the added t makes the end
    // exclusive, just past the line's thickness.
    auto doubleEnd = [&](int same, int other, int mid) {
        if (same == 2)
            return mid - d + t;
        if (other == 2)
            return mid + d + t;
        return mid + t;
    };
    if (a.right == 2) {
        hline(doubleStart(a.up, a.down, vx), w, hy - d);
        hline(doubleStart(a.down, a.up, vx), w, hy + d);
    }
    if (a.left == 2) {
        hline(0, doubleEnd(a.up, a.down, vx), hy - d);
        hline(0, doubleEnd(a.down, a.up, vx), hy + d);
    }
    if (a.down == 2) {
        vline(doubleStart(a.left, a.right, hy), h, vx - d);
        vline(doubleStart(a.right, a.left, hy), h, vx + d);
    }
    if (a.up == 2) {
        vline(0, doubleEnd(a.left, a.right, hy), vx - d);
        vline(0, doubleEnd(a.right, a.left, hy), vx + d);
    }
}

} // namespace

// This covers the whole range from U+2500 to U+259F, including characters that drawGeometric has
// no case for; those characters are drawn as nothing rather than as text.
bool isGeometric(char32_t ch) {
    return ch >= 0x2500 && ch <= 0x259F;
}

void drawGeometric(QPainter& p, const QRect& r, char32_t ch, const QColor& color) {
    Arms arms;
    if (boxArms(ch, arms)) {
        drawBox(p, r, arms, color);
        return;
    }
    // The second half of a half block takes the remainder, so an odd size is fully covered: h = 15
    // gives 7 rows above and 8 below.
    const int w = r.width(), h = r.height();
    QColor shade = color;
    switch (ch) {
    case 0x2580:
        p.fillRect(QRect(r.x(), r.y(), w, h / 2), color);
        break; // ▀
    case 0x2584:
        p.fillRect(QRect(r.x(), r.y() + h / 2, w, h - h / 2), color);
        break; // ▄
    case 0x2588:
        p.fillRect(r, color);
        break; // █
    case 0x258C:
        p.fillRect(QRect(r.x(), r.y(), w / 2, h), color);
        break; // ▌
    case 0x2590:
        p.fillRect(QRect(r.x() + w / 2, r.y(), w - w / 2, h), color);
        break; // ▐
    case 0x2591:
        // Shades are even fills at a quarter, a half or three quarters of the colour's alpha, so
        // they look the same at any cell size.
        shade.setAlphaF(color.alphaF() * 0.25f);
        p.fillRect(r, shade);
        break; // ░
    case 0x2592:
        shade.setAlphaF(color.alphaF() * 0.5f);
        p.fillRect(r, shade);
        break; // ▒
    case 0x2593:
        shade.setAlphaF(color.alphaF() * 0.75f);
        p.fillRect(r, shade);
        break; // ▓
    default:
        break;
    }
}

// Space and no-break space draw nothing at all.
static bool isBlankGlyph(char32_t ch) {
    return ch == 0x20 || ch == 0xA0;
}

void drawGlyph(QPainter& painter, QPoint origin, const CellMetrics& cell, std::uint8_t byte,
               const QColor& color) {
    const char32_t ch = dosglyphs::toUnicode(byte);
    if (isBlankGlyph(ch))
        return;
    if (isGeometric(ch)) {
        // The cell is mapped through the painter's transform into whole device pixels and then
        // drawn with no transform, which is what drawGeometric requires. save and restore give the
        // caller back its transform.
        const QRect r = painter.transform().mapRect(QRect(origin, QSize(cell.width, cell.height)));
        painter.save();
        painter.resetTransform();
        drawGeometric(painter, r, ch, color);
        painter.restore();
        return;
    }
    const QString text = QString::fromUcs4(&ch, 1);
    const QFontMetrics fm(painter.font(), painter.device());
    // The glyph is centred horizontally using the painter's current font, which need not be the
    // font the cell was measured with. Its baseline sits cell.ascent below the origin.
    const int dx = (cell.width - fm.horizontalAdvance(text)) / 2;
    painter.setPen(color);
    painter.drawText(QPoint(origin.x() + dx, origin.y() + cell.ascent), text);
}

// The device cell rounds up: at dpr 1.5 a 9x16 cell becomes 14x24, and the image is 16 cells each
// way (224x384). The image starts transparent because cells that are not yet drawn must show
// nothing.
GlyphAtlas::GlyphAtlas(const dosface::Face& face, const CellMetrics& cell, qreal dpr, QColor color)
    : face_(face), cell_(cell), dpr_(dpr), color_(color),
      deviceCell_(int(std::ceil(cell.width * dpr)), int(std::ceil(cell.height * dpr))),
      image_(deviceCell_ * 16, QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
}

QRect GlyphAtlas::source(std::uint8_t byte) {
    // Byte 0x41 (65) sits at column 1, row 4.
    const QRect r(QPoint((byte % 16) * deviceCell_.width(), (byte / 16) * deviceCell_.height()),
                  deviceCell_);
    if (!drawn_[byte]) {
        drawn_[byte] = true;
        const char32_t ch = dosglyphs::toUnicode(byte);
        if (face_.bitmap) {
            // With a bitmap face, bytes 0x00 and 0xFF are left transparent.
            if (byte != 0x00 && byte != 0xFF)
                drawBitmap(r, byte);
        } else if (!isBlankGlyph(ch)) {
            QPainter p(&image_);
            // The clip keeps anything that overhangs its cell out of the neighbouring cells.
            p.setClipRect(r);
            if (isGeometric(ch)) {
                drawGeometric(p, r, ch, color_);
            } else {
                p.setRenderHint(QPainter::TextAntialiasing);
                // The painter is moved to the cell and scaled by dpr, so drawGlyph works in
                // logical units with cell_ while the pixels land in the device-sized cell.
                p.translate(r.topLeft());
                p.scale(dpr_, dpr_);
                p.setFont(face_.font);
                drawGlyph(p, QPoint(0, 0), cell_, byte, color_);
            }
        }
    }
    return r;
}

// Font pixel x of a glyph covers device pixels [edge(x), edge(x + 1)): whole blocks at a whole
// pixel ratio, and blocks that still tile without gaps at any other.
void GlyphAtlas::drawBitmap(const QRect& r, std::uint8_t byte) {
    const psffont::BitmapFont& font = *face_.bitmap;
    const auto found = font.glyphOf.find(dosglyphs::toUnicode(byte));
    // A character with no glyph listed for its code point falls back to the glyph at the byte's
    // own index.
    const int glyph = found != font.glyphOf.end() ? found->second : byte;
    const double block = face_.scale * dpr_;
    // At block 1.5 the edges of font pixels 0, 1, 2 and 3 are 0, 2, 3 and 5, giving blocks 2, 1
    // and 2 pixels wide that still tile.
    auto edge = [block](int i) { return int(std::lround(i * block)); };
    // The image is premultiplied ARGB32, so the ink is premultiplied once and written straight
    // into the scan lines.
    const QRgb ink = qPremultiply(color_.rgba());
    for (int y = 0; y < font.height; ++y) {
        for (int x = 0; x < font.width; ++x) {
            if (!font.pixel(glyph, x, y))
                continue;
            // The end edges are clamped to the cell, so rounding never writes into the next cell.
            const int y1 = std::min(edge(y + 1), r.height()), x1 = std::min(edge(x + 1), r.width());
            for (int dy = edge(y); dy < y1; ++dy) {
                auto* line = reinterpret_cast<QRgb*>(image_.scanLine(r.y() + dy)) + r.x();
                std::fill(line + edge(x), line + x1, ink);
            }
        }
    }
}

GlyphAtlas& GlyphCache::atlas(const dosface::Face& face, const CellMetrics& cell, qreal dpr,
                              QColor color) {
    // The cell is not part of the key, so a hit returns the atlas with the cell it was first built
    // with.
    const Key key{face, dpr, color};
    if (GlyphAtlas* found = atlases_.find(key))
        return *found;
    return atlases_.emplace(key, face, cell, dpr, color);
}

} // namespace glyphpainter
