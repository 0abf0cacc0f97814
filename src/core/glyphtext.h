// The editor's bytes as text for other programs, and text from them as bytes: the rules every
// front end's clipboard (and dropped text) follows. Plain C++: no Qt, no Win32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glyphtext {

// The name of the clipboard format that carries the selected bytes exactly, between this
// program's windows on every platform (a MIME type on Linux, a registered format on Windows).
inline constexpr char kRawBytesFormat[] = "application/x-scrivora-bytes";

// Byte `b`'s character in the text: LF and TAB themselves, every other byte its DOS glyph
// (NUL a blank). All lie in the Basic Multilingual Plane.
char16_t character(std::uint8_t b);

// Calls `put` with each byte of `run` as the text has it, in order: every line break (CR LF,
// LF, lone CR) as one LF, every other byte as it is. `afterCR` says whether the byte before
// the run was a CR, and then whether its last byte is one, so a CR LF split between two runs
// is still one break.
template <class Put> void forEachTextByte(std::string_view run, bool& afterCR, Put&& put) {
    for (const char c : run) {
        const auto b = std::uint8_t(c);
        if (b == '\n' && afterCR) { // the second half of a CR LF
            afterCR = false;
            continue;
        }
        afterCR = b == '\r';
        put(b == '\r' ? std::uint8_t('\n') : b);
    }
}

template <class Put> void forEachTextByte(const std::vector<std::string_view>& runs, Put&& put) {
    bool afterCR = false;
    for (const std::string_view run : runs)
        forEachTextByte(run, afterCR, put);
}

// Text (UTF-16) to bytes: "\r\n", "\n" and "\r" become `lineBreak`, "\t" a TAB byte, every
// other character its DOS byte, or "?" when it has none (a surrogate pair is one character).
std::string fromText(std::u16string_view text, std::string_view lineBreak);

} // namespace glyphtext
