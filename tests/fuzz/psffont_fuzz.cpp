// The console-font reader on any file: plain or gzip, PSF 1 or 2, with sizes and Unicode
// tables that may lie. What must hold:
// - reading never gives more than a few megabytes, however far a gzip stream would inflate
//   (a bomb stops early), and a file that is not gzip data comes back byte for byte;
// - the reader's own inflating in memory gives what zlib's file reader gives (the same bytes,
//   or nothing from both), members, damage, cut-off streams and trailing bytes alike;
// - a font that parses has sane sizes, exactly the bitmap bytes its sizes call for, and a
//   table that names only glyphs it has; every pixel of it can be read;
// - written out again as PSF 2 with its table, it parses to the very same font.
#include "fuzzcheck.h"
#include "psffont.h"

#include <zlib.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The reader's bound on what it inflates (psffont.cpp), plus the one block it reads past it.
constexpr std::size_t kMaxRead = (std::size_t(8) << 20) + 16384;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

void putUtf8(std::vector<std::uint8_t>& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(std::uint8_t(c));
    } else if (c < 0x800) {
        out.push_back(std::uint8_t(0xC0 | c >> 6));
        out.push_back(std::uint8_t(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(std::uint8_t(0xE0 | c >> 12));
        out.push_back(std::uint8_t(0x80 | (c >> 6 & 0x3F)));
        out.push_back(std::uint8_t(0x80 | (c & 0x3F)));
    } else {
        out.push_back(std::uint8_t(0xF0 | c >> 18));
        out.push_back(std::uint8_t(0x80 | (c >> 12 & 0x3F)));
        out.push_back(std::uint8_t(0x80 | (c >> 6 & 0x3F)));
        out.push_back(std::uint8_t(0x80 | (c & 0x3F)));
    }
}

// The font as a PSF 2 file with a Unicode table (one character per entry).
std::vector<std::uint8_t> writePsf2(const psffont::BitmapFont& f) {
    std::vector<std::uint8_t> out;
    put32(out, 0x864AB572u);
    put32(out, 0);
    put32(out, 32);
    put32(out, 1); // has a table
    put32(out, std::uint32_t(f.glyphCount));
    put32(out, std::uint32_t(f.height * f.bytesPerRow()));
    put32(out, std::uint32_t(f.height));
    put32(out, std::uint32_t(f.width));
    out.insert(out.end(), f.bitmaps.begin(), f.bitmaps.end());
    std::vector<std::vector<char32_t>> chars(std::size_t(f.glyphCount));
    for (const auto& [c, glyph] : f.glyphOf)
        chars[std::size_t(glyph)].push_back(c);
    for (const auto& list : chars) {
        for (const char32_t c : list)
            putUtf8(out, c);
        out.push_back(0xFF);
    }
    return out;
}

void checkFont(const psffont::BitmapFont& f) {
    FUZZ_CHECK(f.width >= 1 && f.width <= 32);
    FUZZ_CHECK(f.height >= 1 && f.height <= 64);
    FUZZ_CHECK(f.glyphCount >= 1 && f.glyphCount <= 65536);
    FUZZ_CHECK(f.bitmaps.size() ==
               std::size_t(f.glyphCount) * std::size_t(f.height) * std::size_t(f.bytesPerRow()));
    for (const auto& [c, glyph] : f.glyphOf)
        FUZZ_CHECK(glyph >= 0 && glyph < f.glyphCount);
    int set = 0; // the pixels of the first and the last glyph are read, so that a wrong
    // bound shows under the sanitizer
    for (const int g : {0, f.glyphCount - 1})
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                set += f.pixel(g, x, y);
    FUZZ_CHECK(set >= 0);
}

// The file at `path` as zlib's own file reader gives it, with the same bound.
std::optional<std::vector<std::uint8_t>> zlibRead(const std::string& path) {
    const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> data;
    std::uint8_t buf[16384];
    for (int n; (n = gzread(file.get(), buf, sizeof buf)) != 0;) {
        if (n < 0)
            return std::nullopt;
        data.insert(data.end(), buf, buf + n);
        if (data.size() > kMaxRead - 16384)
            return std::nullopt;
    }
    int error = Z_OK;
    gzerror(file.get(), &error);
    if (error != Z_OK)
        return std::nullopt;
    return data;
}

// A file the reader opens by name, rewritten for every input.
int fontFile() {
    static const int fd = memfd_create("psf", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    const int fd = fontFile();
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, data, size, 0) == ssize_t(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::optional<std::vector<std::uint8_t>> read = psffont::readFile(path);
    if (read)
        FUZZ_CHECK(read->size() <= kMaxRead);
    const std::optional<std::vector<std::uint8_t>> zlibs = zlibRead(path);
    FUZZ_CHECK(read.has_value() == zlibs.has_value());
    if (read && zlibs)
        FUZZ_CHECK(*read == *zlibs);
    const bool gzip = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    if (!gzip && size <= kMaxRead - 16384) {
        FUZZ_CHECK(read);
        FUZZ_CHECK(std::equal(read->begin(), read->end(), bytes.begin(), bytes.end()));
    }

    for (const auto& input : {bytes, read ? std::span<const std::uint8_t>(*read) : bytes}) {
        const std::optional<psffont::BitmapFont> font = psffont::parse(input);
        if (!font)
            continue;
        checkFont(*font);
        const std::vector<std::uint8_t> again = writePsf2(*font);
        const std::optional<psffont::BitmapFont> reparsed = psffont::parse(again);
        FUZZ_CHECK(reparsed);
        FUZZ_CHECK(reparsed->width == font->width && reparsed->height == font->height &&
                   reparsed->glyphCount == font->glyphCount);
        FUZZ_CHECK(reparsed->bitmaps == font->bitmaps);
        FUZZ_CHECK(reparsed->glyphOf == font->glyphOf);
    }
    return 0;
}
