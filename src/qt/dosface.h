// The face the editor draws its glyphs in, chosen once per font change, in this order:
//  1. a font whose family is "Dos Chars", when one is installed;
//  2. the IBM VGA 8x16 font of the Linux console (default8x16.psf.gz, from Debian's
//     console-data package), every font pixel drawn as a square block of whole pixels;
//  3. the outline font that "Dos Chars" falls back to (DejaVu Sans Mono).
// The VGA glyphs are read from the console-font folders at run time, never kept in the program.
#pragma once

#include "psffont.h"

#include <QFont>
#include <QStringList>

#include <memory>

namespace dosface {

struct Face {
    // The outline font; drawn with when there is no bitmap, and used wherever text is needed
    // as text (the printer, input methods).
    QFont font;
    // The VGA glyphs, when they are what is drawn.
    std::shared_ptr<const psffont::BitmapFont> bitmap;
    // Each font pixel of the bitmap is scale x scale pixels: the whole number nearest to the
    // pixel size divided by the font's height, at least 1.
    int scale = 1;

    bool operator==(const Face& o) const {
        return font == o.font && bitmap == o.bitmap && scale == o.scale;
    }
};

// The editor's outline font: family "Dos Chars" (with substitutes where it is not installed),
// not bold, not italic, `pixelSize` pixels high.
QFont dosFont(int pixelSize);

// The folders searched for the console font, most local first: consolefonts and
// kbd/consolefonts in each of the XDG data folders, then kbd's own folders.
QStringList consoleFontFolders();

// The VGA font from the first of `folders` that holds a usable one; null when none does
// (missing, damaged, or not a font of at least 256 glyphs).
std::shared_ptr<const psffont::BitmapFont> loadVgaFont(const QStringList& folders);

// The face for `pixelSize` pixels, chosen as above from the installed fonts and `folders`.
Face choose(int pixelSize, const QStringList& folders = consoleFontFolders());

} // namespace dosface
