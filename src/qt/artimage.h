// The pixels of an ANSI picture: each cell the VGA font's glyph in its foreground colour over
// its background colour, every font pixel a square of `scale` x `scale` pixels, the 16 colours
// of the VGA palette and PabloDraw's 24-bit colours. The art view paints what render() gives,
// and the PNG export writes the same pixels for the whole picture.
#pragma once

#include "ansi.h"
#include "psffont.h"

#include <QImage>
#include <QString>

namespace artimage {

// Rows [firstRow, firstRow + rowCount) of `screen` (rows past its end are black).
// `blinkVisible` false draws blinking cells without their glyph, the dark phase of the blink.
// `sawBlink`, when given, is set when a blinking cell was among them. An image of 16 palette
// entries when the rows use only the VGA colours, else 32-bit RGB.
QImage render(const ansi::Screen& screen, const psffont::BitmapFont& font, int scale, int firstRow,
              int rowCount, bool blinkVisible = true, bool* sawBlink = nullptr);

// The same rows as 32-bit RGB into `image`, which is made anew only when it is not already of
// that size and format: a view that paints often keeps one image for it.
void renderInto(QImage& image, const ansi::Screen& screen, const psffont::BitmapFont& font,
                int scale, int firstRow, int rowCount, bool blinkVisible = true,
                bool* sawBlink = nullptr);

// The whole picture (blinking cells shown) as a PNG file at `path`. Throws ScrivoraError when
// it cannot be written.
void savePng(const ansi::Screen& screen, const psffont::BitmapFont& font, int scale,
             const QString& path);

} // namespace artimage
