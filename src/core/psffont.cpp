/*
 * Loads a console font in three stages: readFile reads the file within kMaxFileSize, decompress
 * inflates it when it is gzip data, and parse checks the PSF1 or PSF2 header against the data's
 * size, copies the glyph bitmaps and, when the header says so, fills glyphOf from the Unicode
 * table after them. Each stage gives nothing on bad input, and load stops at the first that does.
 */
#include "psffont.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace psffont {

namespace {

// With these bounds a glyph is at most 64 rows of 4 bytes, so 256 bytes, and the glyph total in
// parse is at most 256 * 65536 bytes.
constexpr int kMaxWidth = 32;
constexpr int kMaxHeight = 64;
constexpr int kMaxGlyphs = 65536;

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}

// One UTF-8 character at `at`, moving `at` past it; nothing for a malformed sequence.
std::optional<char32_t> utf8(std::span<const std::uint8_t> d, std::size_t& at) {
    const std::uint8_t b = d[at++];
    // The lead byte gives the count of continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx
    // two, 11110xxx three; any other lead byte (a continuation byte, or 0xF8 and up) is rejected.
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0)
        return std::nullopt;
    // The mask keeps the lead byte's payload bits: 0x1F for one more byte, 0x0F for two, 0x07 for
    // three; for C3 A9, 0x03 << 6 | 0x29 gives U+00E9.
    char32_t ch = more == 0 ? b : b & (0x3F >> more);
    for (; more > 0; --more) {
        if (at >= d.size() || (d[at] >> 6) != 2)
            return std::nullopt;
        ch = ch << 6 | (d[at++] & 0x3F);
    }
    return ch;
}

// The Unicode table after the glyphs: per glyph a run of characters, then (after a start
// marker) sequences of combining characters, which we skip, then an end marker. A table cut
// short keeps what was read.
void readPsf1Table(BitmapFont& f, std::span<const std::uint8_t> t) {
    bool inSequence = false;
    int glyph = 0;
    // Entries are 16-bit little-endian, so a trailing odd byte is not read, and entries after the
    // last glyph's end marker are ignored; emplace keeps the first glyph listed for a character.
    for (std::size_t at = 0; at + 1 < t.size() && glyph < f.glyphCount; at += 2) {
        const char32_t u = char32_t(t[at]) | char32_t(t[at + 1]) << 8;
        if (u == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (u == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            f.glyphOf.emplace(u, glyph);
        }
    }
}

void readPsf2Table(BitmapFont& f, std::span<const std::uint8_t> t) {
    bool inSequence = false;
    int glyph = 0;
    // 0xFF and 0xFE never start a UTF-8 sequence, so they cannot be mistaken for characters; a
    // malformed sequence stops the reading.
    for (std::size_t at = 0; at < t.size() && glyph < f.glyphCount;) {
        if (t[at] == 0xFF) {
            ++glyph;
            inSequence = false;
            ++at;
        } else if (t[at] == 0xFE) {
            inSequence = true;
            ++at;
        } else {
            const std::optional<char32_t> ch = utf8(t, at);
            if (!ch)
                return;
            if (!inSequence)
                f.glyphOf.emplace(*ch, glyph);
        }
    }
}

} // namespace

std::optional<BitmapFont> parse(std::span<const std::uint8_t> d) {
    BitmapFont f;
    std::size_t headerSize = 0;
    std::uint64_t glyphBytes = 0;
    bool hasTable = false;
    bool psf2 = false;
    // In PSF1 glyphs are always 8 pixels wide, one byte a row, so a glyph takes as many bytes as
    // its height; mode bit 0 gives 512 glyphs instead of 256, and either bit 1 or bit 2 means a
    // table follows.
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        const std::uint8_t mode = d[2];
        f.width = 8;
        f.height = d[3];
        f.glyphCount = mode & 0x01 ? 512 : 256;
        hasTable = mode & 0x06;
        headerSize = 4;
        glyphBytes = d[3];
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        headerSize = le32(d, 8);
        const std::uint32_t flags = le32(d, 12), count = le32(d, 16), size = le32(d, 20);
        const std::uint32_t height = le32(d, 24), width = le32(d, 28);
        if (headerSize < 32 || count > std::uint32_t(kMaxGlyphs) || height > kMaxHeight ||
            width > kMaxWidth)
            return std::nullopt;
        f.width = int(width);
        f.height = int(height);
        f.glyphCount = int(count);
        glyphBytes = size;
        hasTable = flags & 1;
        psf2 = true;
    } else {
        return std::nullopt;
    }
    // The stored glyph size must match the dimensions: 16 rows of a 9-pixel width are 16 * 2 = 32
    // bytes. That way pixel() indexes for any glyph below glyphCount land within bitmaps.
    if (f.width < 1 || f.height < 1 || f.height > kMaxHeight || f.glyphCount < 1 ||
        glyphBytes != std::uint64_t(f.height) * std::uint64_t(f.bytesPerRow()))
        return std::nullopt;
    const std::uint64_t total = glyphBytes * std::uint64_t(f.glyphCount);
    // headerSize is compared first, so the subtraction after it cannot wrap.
    if (headerSize > d.size() || total > d.size() - headerSize)
        return std::nullopt;
    f.bitmaps.assign(d.begin() + std::ptrdiff_t(headerSize),
                     d.begin() + std::ptrdiff_t(headerSize + total));
    if (hasTable) {
        const auto table = d.subspan(std::size_t(headerSize + total));
        psf2 ? readPsf2Table(f, table) : readPsf1Table(f, table);
    }
    return f;
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> file) {
    const auto gzipAt = [&file](std::size_t at) {
        return file.size() - at >= 2 && file[at] == 0x1F && file[at + 1] == 0x8B;
    };
    if (!gzipAt(0)) {
        if (file.size() > kMaxFileSize)
            return std::nullopt;
        return std::vector<std::uint8_t>(file.begin(), file.end());
    }
    // One gzip member after another; what follows the last one is not part of the font.
    std::vector<std::uint8_t> data;
    std::size_t at = 0;
    while (at < file.size() && gzipAt(at)) {
        z_stream z{};
        // 16 + MAX_WBITS makes zlib expect a gzip header and trailer.
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
            return std::nullopt;
        const std::unique_ptr<z_stream, decltype(&inflateEnd)> end(&z, inflateEnd);
        z.next_in = const_cast<Bytef*>(file.data() + at);
        z.avail_in = uInt(std::min<std::size_t>(file.size() - at, UINT_MAX));
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            std::uint8_t buf[16384];
            z.next_out = buf;
            z.avail_out = sizeof buf;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                return std::nullopt; // damaged, or cut short
            data.insert(data.end(), buf, z.next_out);
            if (data.size() > kMaxFileSize)
                return std::nullopt;
        }
        // After Z_STREAM_END, next_in points just past this member, where the loop looks for the
        // next one.
        at = std::size_t(z.next_in - file.data());
    }
    return data;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                                  std::fclose);
    if (!file)
        return std::nullopt;
    // The file is held to the same bound as what it inflates to.
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[16384];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, file.get())) {
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > kMaxFileSize)
            return std::nullopt;
    }
    // fread also returns 0 on a read error, which ferror tells apart from the end of the file.
    if (std::ferror(file.get()))
        return std::nullopt;
    return decompress(bytes);
}

std::optional<BitmapFont> load(const std::string& path) {
    const std::optional<std::vector<std::uint8_t>> data = readFile(path);
    return data ? parse(*data) : std::nullopt;
}

} // namespace psffont
