// The settings record: the window's normal bounds, whether it was maximized, the editor's font
// size and word wrap, as the settings file holds them (12 bytes, little-endian, no header).
// Only the record and its encoding live here; reading and writing the file is settings.h's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// The record of a run starts at zero (every field), which is also what a missing file leaves.
struct TWindowSettings {
    std::int16_t Left = 0; // the window's normal bounds, screen pixels
    std::int16_t Top = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::uint8_t FontSize = 0;  // the editor's font size in points
    std::uint8_t Maximized = 0; // 1 when the window was maximized
    std::uint8_t WordWrap = 0;  // 1 when the editor's word wrap was on
    std::uint8_t Reserved = 0;  // no meaning; kept as read and written back
    bool operator==(const TWindowSettings&) const = default;
};

// A window coordinate or size as the record's 16 bits hold it: past their range, the nearest
// value they hold. Cut to its low bits, a window 40000 pixels wide would come back -25536
// wide, that is as small as the window can be.
constexpr std::int16_t windowCoordinate(long long value) {
    return static_cast<std::int16_t>(std::clamp<long long>(value, INT16_MIN, INT16_MAX));
}

constexpr int WindowSettingsSize = 12;
using WindowSettingsBytes = std::array<char, WindowSettingsSize>;

// Every 12 bytes decode to a record, and encoding it gives the same 12 bytes back: no value is
// clamped here. Values out of reason (a window off every screen, font size 0) are brought
// into range where they are applied (screenplacement.h, the editor's font size).
WindowSettingsBytes encodeWindowSettings(const TWindowSettings& settings);
TWindowSettings decodeWindowSettings(const WindowSettingsBytes& bytes);
