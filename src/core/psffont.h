// Reading a Linux console font (PSF version 1 or 2, plain or gzip-compressed): the glyph
// bitmaps and, when the file has one, the table from Unicode characters to glyphs.
//
// The files come from another package and may be anything: every size is checked before it
// is used, and a file that is not a sane font gives no font rather than a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace psffont {

struct BitmapFont {
    int width = 0;  // pixels
    int height = 0; // pixels
    int glyphCount = 0;
    // Each glyph is `height` rows of (width + 7) / 8 bytes, the leftmost pixel in the top bit.
    std::vector<std::uint8_t> bitmaps;
    // The glyph drawn for a character; empty when the file has no Unicode table.
    std::unordered_map<char32_t, int> glyphOf;

    int bytesPerRow() const { return (width + 7) / 8; }
    bool pixel(int glyph, int x, int y) const {
        const std::size_t row = (std::size_t(glyph) * std::size_t(height) + std::size_t(y)) *
                                std::size_t(bytesPerRow());
        return (bitmaps[row + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
    }
};

// The font in `data`, a PSF file already decompressed; nothing when it is not one or its sizes
// are out of reason (wider than 32 or higher than 64 pixels, no glyphs, cut short).
std::optional<BitmapFont> parse(std::span<const std::uint8_t> data);

// No console font comes near this size, compressed or not.
inline constexpr std::size_t kMaxFileSize = std::size_t(8) << 20;

// A font file's bytes, decompressed when they are gzip data (each member in turn; anything
// after the last member is left out); nothing when they are damaged, cut short, or grow past
// kMaxFileSize. Bytes that are not gzip data come back as they are.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> file);

// decompress() of the file at `path`; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);

// parse(readFile(path)).
std::optional<BitmapFont> load(const std::string& path);

} // namespace psffont
