// The settings record of Scrivora.cfg and its encoding, shared by the Qt and the Windows
// program; each reads and writes the file its own way.
#pragma once

#include <array>
#include <cstdint>

// The settings record, as it lies in the file: 12 bytes, little-endian, no header.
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

constexpr int WindowSettingsSize = 12;
using WindowSettingsBytes = std::array<char, WindowSettingsSize>;

WindowSettingsBytes encodeWindowSettings(const TWindowSettings& settings);
TWindowSettings decodeWindowSettings(const WindowSettingsBytes& bytes);
