// The editor's faces as GDI draws them, on the screen and on the printer alike: the VGA
// console font beside the program, read into bitmaps, and the outline faces by name.
#pragma once

#include "psffont.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <windows.h>

// The console font beside the program (default8x16.psf.gz, where the package puts it), when it
// is a usable one of at least 256 glyphs; null otherwise.
std::unique_ptr<psffont::BitmapFont> loadVgaFont();
// The same of the font file at `path`.
std::unique_ptr<psffont::BitmapFont> loadVgaFont(const std::filesystem::path& path);

// The glyph the console font draws for a byte: through its Unicode table, or at the byte's own
// place when it has none.
int vgaGlyph(const psffont::BitmapFont& font, std::uint8_t byte);

// A fixed-pitch outline font of the face named `face`, its cell `pixelHeight` pixels high.
// The caller deletes it.
HFONT createCellFont(int pixelHeight, const std::wstring& face, DWORD quality);
