// The DOS (code page 437) glyph of every byte, and the way back from a character to its
// byte. Used only where bytes meet people or other programs: painting, the keyboard and
// the clipboard's text. It never changes the bytes of a document.
#pragma once

#include <cstdint>
#include <optional>

namespace dosglyphs {

// The character drawn for a byte. 0x00 is a blank (U+0020) and 0xFF a no-break space.
char32_t toUnicode(std::uint8_t byte);

// True for the glyphs that draw nothing: the blank (of 0x00 and 0x20) and the no-break space.
constexpr bool isBlankGlyph(char32_t ch) {
    return ch == 0x20 || ch == 0xA0;
}

// The byte whose glyph is `ch`, if any. U+0020 gives 0x20 (not 0x00), U+00A0 gives 0xFF.
// Control characters (below U+0020) have no glyph here: the caller decides about them.
std::optional<std::uint8_t> fromUnicode(char32_t ch);

} // namespace dosglyphs
