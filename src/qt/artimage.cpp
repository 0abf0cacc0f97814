// Rendering cells straight into the image's bytes: a row of font pixels at a time, each
// repeated `scale` times across and down.
#include "artimage.h"
#include "messagetexts.h"
#include "scrivoraerror.h"

#include <QImageWriter>

#include <algorithm>

namespace artimage {
namespace {

// Stops at the first cell whose foreground or background is a 24-bit colour. Rows the screen has
// no cells for are skipped, and an empty range gives false, so such rows get the palette image.
bool usesRgb(const ansi::Screen& screen, int firstRow, int lastRow) {
    for (int r = firstRow; r < lastRow; ++r)
        if (const ansi::Cell* cells = screen.row(r))
            for (int c = 0; c < screen.width(); ++c)
                if (ansi::isRgb(cells[c].fg) || ansi::isRgb(cells[c].bg))
                    return true;
    return false;
}

// Pixel is std::uint8_t (a palette index) or QRgb. The image's rows are reached from its bits
// and its stride, and each font pixel is written as `scale` pixels in place.
template <typename Pixel, typename ToPixel>
void paint(QImage& image, const ansi::Screen& screen, const psffont::BitmapFont& font, int scale,
           int firstRow, int rowCount, bool blinkVisible, bool* sawBlink, ToPixel toPixel) {
    if (image.isNull())
        return; // nothing to draw on (an empty size, or no memory for it)
    // A cell's size in image pixels: an 8 x 16 font at scale 2 makes cells of 16 x 32.
    const int cellW = font.width * scale, cellH = font.height * scale;
    const int bytesPerRow = font.bytesPerRow();
    // Glyphs lie one after another in font.bitmaps, so glyph g starts at g * glyphBytes. With a
    // height of 16 and one byte per row, glyph 65 starts at byte 1040.
    const std::size_t glyphBytes = std::size_t(font.height) * std::size_t(bytesPerRow);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const Pixel black = toPixel(0);
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        // The image holds only the requested rows, so the band of screen row r starts at (r -
        // firstRow) * cellH image lines. Lines are reached through the stride, which can be wider
        // than width * sizeof(Pixel).
        uchar* const top = bits + qsizetype(r - firstRow) * cellH * stride;
        const ansi::Cell* cells = screen.row(r);
        if (!cells) { // a row never drawn on, or past the picture's end
            for (int y = 0; y < cellH; ++y) {
                Pixel* line = reinterpret_cast<Pixel*>(top + y * stride);
                std::fill(line, line + image.width(), black);
            }
            continue;
        }
        for (int c = 0; c < screen.width(); ++c) {
            const ansi::Cell& cell = cells[c];
            const Pixel fg = toPixel(cell.fg), bg = toPixel(cell.bg);
            bool drawGlyph = true;
            if (cell.flags & ansi::kBlink) {
                if (sawBlink)
                    *sawBlink = true;
                drawGlyph = blinkVisible;
            }
            // A glyph number past the font's last glyph is drawn as glyph 0 rather than read
            // beyond the bitmaps.
            const int glyph = int(cell.glyph) < font.glyphCount ? int(cell.glyph) : 0;
            const std::uint8_t* glyphBits = font.bitmaps.data() + std::size_t(glyph) * glyphBytes;
            for (int fy = 0; fy < font.height; ++fy) {
                const std::uint8_t* rowBits = glyphBits + std::size_t(fy * bytesPerRow);
                // Bits run from the most significant bit first. Byte fx >> 3 is shifted left by fx
                // & 7 so the wanted bit lands on 0x80. For fx = 10 this tests bit 0x20 of byte 1.
                const auto on = [&](int fx) { return (rowBits[fx >> 3] << (fx & 7)) & 0x80; };
                // The first of the `scale` image lines that font row fy covers; only this one is
                // drawn pixel by pixel.
                uchar* const lineStart = top + qsizetype(fy) * scale * stride;
                Pixel* const line = reinterpret_cast<Pixel*>(lineStart) + c * cellW;
                // In the dark phase of the blink the cell shows only its background.
                if (!drawGlyph) {
                    std::fill(line, line + cellW, bg);
                } else if (scale == 1) {
                    for (int fx = 0; fx < font.width; ++fx)
                        line[fx] = on(fx) ? fg : bg;
                } else {
                    Pixel* out = line;
                    for (int fx = 0; fx < font.width; ++fx) {
                        const Pixel p = on(fx) ? fg : bg;
                        for (int k = 0; k < scale; ++k)
                            *out++ = p;
                    }
                }
                // The other scale - 1 lines of this font row copy only this cell's cellW pixels
                // from the line just drawn, at the same column.
                for (int k = 1; k < scale; ++k)
                    std::copy(line, line + cellW,
                              reinterpret_cast<Pixel*>(lineStart + k * stride) + c * cellW);
            }
        }
    }
}

QRgb rgbPixel(ansi::Colour c) {
    return QRgb(0xFF000000u | ansi::toRgb(c));
}

} // namespace

// Scale is kept at least 1 and a negative rowCount becomes 0, so the size is never negative.
QImage render(const ansi::Screen& screen, const psffont::BitmapFont& font, int scale, int firstRow,
              int rowCount, bool blinkVisible, bool* sawBlink) {
    scale = std::max(scale, 1);
    rowCount = std::max(rowCount, 0);
    const QSize size(screen.width() * font.width * scale, rowCount * font.height * scale);
    // The colour scan is clamped to the screen's rows. Requested rows past its end are painted
    // black by paint().
    const int lastRow = std::min(firstRow + rowCount, screen.height());
    if (usesRgb(screen, std::max(firstRow, 0), lastRow)) {
        QImage image(size, QImage::Format_RGB32);
        paint<QRgb>(image, screen, font, scale, firstRow, rowCount, blinkVisible, sawBlink,
                    rgbPixel);
        return image;
    }
    QImage image(size, QImage::Format_Indexed8);
    // Each entry is made opaque: QRgb keeps alpha in its top byte.
    QList<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette << QRgb(0xFF000000u | ansi::paletteRgb(i));
    image.setColorTable(palette);
    paint<std::uint8_t>(image, screen, font, scale, firstRow, rowCount, blinkVisible, sawBlink,
                        [](ansi::Colour c) { return std::uint8_t(c & 15); });
    return image;
}

// Always RGB32, whatever colours the rows use, so the one kept image serves every picture. It is
// only remade when the size or format changed.
void renderInto(QImage& image, const ansi::Screen& screen, const psffont::BitmapFont& font,
                int scale, int firstRow, int rowCount, bool blinkVisible, bool* sawBlink) {
    scale = std::max(scale, 1);
    rowCount = std::max(rowCount, 0);
    const QSize size(screen.width() * font.width * scale, rowCount * font.height * scale);
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = QImage(size, QImage::Format_RGB32);
    paint<QRgb>(image, screen, font, scale, firstRow, rowCount, blinkVisible, sawBlink, rgbPixel);
}

void savePng(const ansi::Screen& screen, const psffont::BitmapFont& font, int scale,
             const QString& path) {
    // At least one row is asked for, so a screen of no rows still gives an image one cell high.
    const QImage image = render(screen, font, scale, 0, std::max(screen.height(), 1));
    QImageWriter writer(path, "png");
    // zlib's fastest level: the pictures are large runs of few colours, which it packs well.
    writer.setQuality(89);
    // On failure the writer's own error text goes into the thrown message together with the path.
    if (!writer.write(image))
        throw ScrivoraError(messagetexts::cannotSavePicture(path.toStdString(),
                                                            writer.errorString().toStdString()));
}

} // namespace artimage
