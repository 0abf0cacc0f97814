/*
 * Loads the console bitmap font from a compressed PSF file into memory, maps DOS bytes to that
 * font's glyphs, and makes fixed-pitch outline fonts for GDI. Every failure in reading,
 * decompressing or parsing the file gives null rather than an error.
 */
#include "gdiface.h"

#include "dosglyphs.h"
#include "winsettings.h"

#include <filesystem>
#include <optional>
#include <vector>

std::unique_ptr<psffont::BitmapFont> loadVgaFont() {
    return loadVgaFont(programFolder() / L"default8x16.psf.gz");
}

std::unique_ptr<psffont::BitmapFont> loadVgaFont(const std::filesystem::path& path) {
    // Read by its wide name, so that a folder any language names will do.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    // A console font is a few kilobytes; one past the reader's bound is not read at all.
    LARGE_INTEGER length{};
    std::vector<std::uint8_t> file;
    // The size is checked before any buffer is made, so a file over psffont::kMaxFileSize, or one
    // whose size cannot be read, is never read.
    bool whole = GetFileSizeEx(h, &length) && length.QuadPart >= 0 &&
                 std::uint64_t(length.QuadPart) <= psffont::kMaxFileSize;
    if (whole) {
        file.resize(std::size_t(length.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure, as does a failed one.
        whole = ReadFile(h, file.data(), DWORD(file.size()), &got, nullptr) && got == file.size();
    }
    CloseHandle(h);
    if (!whole)
        return nullptr;
    const std::optional<std::vector<std::uint8_t>> data = psffont::decompress(file);
    std::optional<psffont::BitmapFont> font = data ? psffont::parse(*data) : std::nullopt;
    // A font with fewer than 256 glyphs cannot stand in for every byte value, which vgaGlyph falls
    // back on.
    if (!font || font->glyphCount < 256)
        return nullptr;
    return std::make_unique<psffont::BitmapFont>(std::move(*font));
}

int vgaGlyph(const psffont::BitmapFont& font, std::uint8_t byte) {
    const auto found = font.glyphOf.find(dosglyphs::toUnicode(byte));
    // When the font's Unicode table has no entry for the byte's character, the byte is the glyph
    // index: byte 65 then draws glyph 65.
    return found != font.glyphOf.end() ? found->second : byte;
}

HFONT createCellFont(int pixelHeight, const std::wstring& face, DWORD quality) {
    // The negative height makes GDI match the character height, not the cell height, to
    // pixelHeight; width 0 leaves the width to the face.
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, FIXED_PITCH | FF_MODERN,
                       face.c_str());
}
