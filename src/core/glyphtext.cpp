/*
 * Turns the editor's bytes into the UTF-16 characters other programs see, and their text back into
 * bytes. character() reads a 256-entry table that is built once, on the first call, from the DOS
 * glyphs, with LF and TAB kept as themselves. fromText walks the UTF-16 units, joins surrogate
 * pairs, and writes every kind of line break as the caller's break.
 */
#include "glyphtext.h"

#include "dosglyphs.h"

namespace glyphtext {

char16_t character(std::uint8_t b) {
    // Built on the first call and kept, so each later lookup is a single index.
    static const auto table = [] {
        struct {
            char16_t of[256];
        } t{};
        for (int i = 0; i < 256; ++i)
            t.of[i] = i == '\n' || i == '\t' ? char16_t(i)
                                             : char16_t(dosglyphs::toUnicode(std::uint8_t(i)));
        return t;
    }();
    return table.of[b];
}

std::string fromText(std::u16string_view text, std::string_view lineBreak) {
    std::string bytes;
    bytes.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t ch = text[i];
        // A high surrogate followed by a low one is joined into one code point, and both units are
        // used up: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (ch == '\r') {
            // A CR takes the LF right after it, so CR LF yields one break, not two.
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            bytes.append(lineBreak);
        } else if (ch == '\n') {
            bytes.append(lineBreak);
        } else if (ch == '\t') {
            bytes.push_back('\t');
        } else if (const auto b = dosglyphs::fromUnicode(ch)) {
            bytes.push_back(char(*b));
        } else {
            bytes.push_back('?');
        }
    }
    return bytes;
}

} // namespace glyphtext
