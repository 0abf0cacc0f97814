// The IBM VGA 8x16 console font as the tests read it themselves, independently of the
// program's reader: decompressed by the gzip tool, PSF version 1 with 256 glyphs of 16 rows.
#pragma once

#include <QByteArray>
#include <QProcess>

#include <cstdint>

namespace vgafont {

inline const char* const kPath = "/usr/share/consolefonts/default8x16.psf.gz";

// The file's decompressed bytes; empty when it cannot be read.
inline QByteArray psfData() {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QString::fromLatin1(kPath)});
    if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
        return {};
    return gzip.readAllStandardOutput();
}

struct Bitmaps {
    QByteArray psf;
    // True when the file is the font these tests expect.
    bool valid() const {
        return psf.size() >= 4 + 256 * 16 && std::uint8_t(psf[0]) == 0x36 &&
               std::uint8_t(psf[1]) == 0x04 && psf[3] == 16;
    }
    // Pixel (x, y) of the glyph at index `glyph`: 8 pixels a row, the leftmost in the top bit.
    bool lit(int glyph, int x, int y) const {
        return (std::uint8_t(psf[4 + glyph * 16 + y]) >> (7 - x)) & 1;
    }
};

inline Bitmaps bitmaps() {
    return {psfData()};
}

} // namespace vgafont
