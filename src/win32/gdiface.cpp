#include "gdiface.h"

#include "dosglyphs.h"
#include "winsettings.h"

#include <exception>
#include <filesystem>
#include <optional>

std::unique_ptr<psffont::BitmapFont> loadVgaFont() {
    std::string path;
    try {
        path = (programFolder() / L"default8x16.psf.gz").string();
    } catch (const std::exception&) {
        return nullptr; // a folder name the system's code page cannot spell
    }
    std::optional<psffont::BitmapFont> font = psffont::load(path);
    if (!font || font->glyphCount < 256)
        return nullptr;
    return std::make_unique<psffont::BitmapFont>(std::move(*font));
}

int vgaGlyph(const psffont::BitmapFont& font, std::uint8_t byte) {
    const auto found = font.glyphOf.find(dosglyphs::toUnicode(byte));
    return found != font.glyphOf.end() ? found->second : byte;
}

HFONT createCellFont(int pixelHeight, const std::wstring& face, DWORD quality) {
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, FIXED_PITCH | FF_MODERN,
                       face.c_str());
}
