// Rendering cells straight into the image's bytes: a row of font pixels at a time, each
// repeated `scale` times across and down.
#include "artimage.h"
#include "scrivoraerror.h"

#include <QImageWriter>

#include <algorithm>

namespace artimage {
namespace {

bool usesRgb(const ansi::Screen& screen, int firstRow, int lastRow) {
    for (int r = firstRow; r < lastRow; ++r)
        if (const ansi::Cell* cells = screen.row(r))
            for (int c = 0; c < screen.width(); ++c)
                if (ansi::isRgb(cells[c].fg) || ansi::isRgb(cells[c].bg))
                    return true;
    return false;
}

// Pixel is std::uint8_t (a palette index) or QRgb.
template <typename Pixel, typename ToPixel>
void paint(QImage& image, const ansi::Screen& screen, const psffont::BitmapFont& font, int scale,
           int firstRow, int rowCount, bool blinkVisible, bool* sawBlink, ToPixel toPixel) {
    const int cellW = font.width * scale, cellH = font.height * scale;
    const int lastRow = std::min(firstRow + rowCount, screen.height());
    for (int r = std::max(firstRow, 0); r < lastRow; ++r) {
        const ansi::Cell* cells = screen.row(r);
        if (!cells)
            continue; // left as the image was filled: black
        const int y0 = (r - firstRow) * cellH;
        for (int c = 0; c < screen.width(); ++c) {
            const ansi::Cell& cell = cells[c];
            const Pixel fg = toPixel(cell.fg), bg = toPixel(cell.bg);
            bool drawGlyph = true;
            if (cell.flags & ansi::kBlink) {
                if (sawBlink)
                    *sawBlink = true;
                drawGlyph = blinkVisible;
            }
            const int glyph = cell.glyph < font.glyphCount ? cell.glyph : 0;
            for (int fy = 0; fy < font.height; ++fy) {
                auto* line = reinterpret_cast<Pixel*>(image.scanLine(y0 + fy * scale)) + c * cellW;
                for (int fx = 0; fx < font.width; ++fx) {
                    const Pixel p = drawGlyph && font.pixel(glyph, fx, fy) ? fg : bg;
                    std::fill(line + fx * scale, line + (fx + 1) * scale, p);
                }
                for (int k = 1; k < scale; ++k)
                    std::copy(line, line + cellW,
                              reinterpret_cast<Pixel*>(image.scanLine(y0 + fy * scale + k)) +
                                  c * cellW);
            }
        }
    }
}

} // namespace

QImage render(const ansi::Screen& screen, const psffont::BitmapFont& font, int scale, int firstRow,
              int rowCount, bool blinkVisible, bool* sawBlink) {
    scale = std::max(scale, 1);
    rowCount = std::max(rowCount, 0);
    const QSize size(screen.width() * font.width * scale, rowCount * font.height * scale);
    const int lastRow = std::min(firstRow + rowCount, screen.height());
    if (usesRgb(screen, std::max(firstRow, 0), lastRow)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        paint<QRgb>(image, screen, font, scale, firstRow, rowCount, blinkVisible, sawBlink,
                    [](ansi::Colour c) { return QRgb(0xFF000000u | ansi::toRgb(c)); });
        return image;
    }
    QImage image(size, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette << QRgb(0xFF000000u | ansi::paletteRgb(i));
    image.setColorTable(palette);
    image.fill(0);
    paint<std::uint8_t>(image, screen, font, scale, firstRow, rowCount, blinkVisible, sawBlink,
                        [](ansi::Colour c) { return std::uint8_t(c & 15); });
    return image;
}

void savePng(const ansi::Screen& screen, const psffont::BitmapFont& font, int scale,
             const QString& path) {
    const QImage image = render(screen, font, scale, 0, std::max(screen.height(), 1));
    QImageWriter writer(path, "png");
    // zlib's fastest level: the pictures are large runs of few colours, which it packs well.
    writer.setQuality(89);
    if (!writer.write(image))
        throw ScrivoraError("Cannot save the picture as " + path.toStdString() + ": " +
                            writer.errorString().toStdString());
}

} // namespace artimage
