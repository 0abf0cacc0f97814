/*
 * Turns the settings record into its 12 stored bytes and back: each 16-bit field as two bytes, low
 * byte first, at offsets 0, 2, 4 and 6, then the four one-byte fields at 8 to 11 in declaration
 * order.
 */
#include "settingsrecord.h"

namespace {

void put16(char* out, std::int16_t value) {
    // Going through unsigned types keeps negative values intact: -2 is written as 0xFE 0xFF.
    const auto u = static_cast<std::uint16_t>(value);
    out[0] = static_cast<char>(u & 0xff);
    out[1] = static_cast<char>(u >> 8);
}

std::int16_t get16(const char* in) {
    const auto lo = static_cast<std::uint8_t>(in[0]);
    const auto hi = static_cast<std::uint8_t>(in[1]);
    // 0xFE | 0xFF << 8 is 0xFFFE, which the cast turns back into -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

} // namespace

WindowSettingsBytes encodeWindowSettings(const TWindowSettings& s) {
    WindowSettingsBytes b{};
    put16(&b[0], s.Left);
    put16(&b[2], s.Top);
    put16(&b[4], s.Width);
    put16(&b[6], s.Height);
    b[8] = static_cast<char>(s.FontSize);
    b[9] = static_cast<char>(s.Maximized);
    b[10] = static_cast<char>(s.WordWrap);
    b[11] = static_cast<char>(s.Reserved);
    return b;
}

TWindowSettings decodeWindowSettings(const WindowSettingsBytes& b) {
    TWindowSettings s;
    s.Left = get16(&b[0]);
    s.Top = get16(&b[2]);
    s.Width = get16(&b[4]);
    s.Height = get16(&b[6]);
    s.FontSize = static_cast<std::uint8_t>(b[8]);
    s.Maximized = static_cast<std::uint8_t>(b[9]);
    s.WordWrap = static_cast<std::uint8_t>(b[10]);
    s.Reserved = static_cast<std::uint8_t>(b[11]);
    return s;
}
