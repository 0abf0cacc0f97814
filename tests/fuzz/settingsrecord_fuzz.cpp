// The settings record from any 12 bytes (a file may hold anything): every 12 bytes decode,
// and encoding the record gives the same 12 bytes back; a record made from any field values
// survives encoding and decoding unchanged. Shorter inputs are padded with zeros, as a
// record read from a file is either whole or not used at all.
#include "fuzzcheck.h"
#include "settingsrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WindowSettingsBytes bytes{};
    std::memcpy(bytes.data(), data, std::min<std::size_t>(size, WindowSettingsSize));

    const TWindowSettings s = decodeWindowSettings(bytes);
    FUZZ_CHECK(encodeWindowSettings(s) == bytes);
    // The fields are the bytes, little-endian, in the order the file holds them.
    const auto u8 = [&](int i) { return std::uint8_t(bytes[std::size_t(i)]); };
    const auto s16 = [&](int i) { return std::int16_t(std::uint16_t(u8(i) | u8(i + 1) << 8)); };
    FUZZ_CHECK(s.Left == s16(0) && s.Top == s16(2) && s.Width == s16(4) && s.Height == s16(6));
    FUZZ_CHECK(s.FontSize == u8(8) && s.Maximized == u8(9) && s.WordWrap == u8(10) &&
               s.Reserved == u8(11));

    // The next 12 bytes, when there are, as field values set by the program.
    if (size >= 2 * WindowSettingsSize) {
        const std::uint8_t* f = data + WindowSettingsSize;
        TWindowSettings t;
        t.Left = std::int16_t(f[0] << 8 | f[1]);
        t.Top = std::int16_t(f[2] << 8 | f[3]);
        t.Width = std::int16_t(f[4] << 8 | f[5]);
        t.Height = std::int16_t(f[6] << 8 | f[7]);
        t.FontSize = f[8];
        t.Maximized = f[9];
        t.WordWrap = f[10];
        t.Reserved = f[11];
        FUZZ_CHECK(decodeWindowSettings(encodeWindowSettings(t)) == t);
    }
    return 0;
}
