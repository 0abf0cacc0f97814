// Reading the SAUCE record that art files carry at their end: 128 bytes starting "SAUCE00",
// optionally preceded by a comment block ("COMNT" and 64 bytes a line). Nothing here trusts
// the record: every field is read from within the given bytes, and a comment count that
// points outside them or not at "COMNT" gives no comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sauce {

inline constexpr std::size_t kRecordSize = 128;
inline constexpr std::size_t kCommentLineSize = 64;

struct Record {
    // The texts exactly as stored (DOS bytes), padding spaces and NULs at the end removed.
    std::string title;          // 35 bytes
    std::string author;         // 20 bytes
    std::string group;          // 20 bytes
    std::string date;           // 8 bytes, CCYYMMDD
    std::uint32_t fileSize = 0; // as the record claims; not trusted
    std::uint8_t dataType = 0;
    std::uint8_t fileType = 0;
    std::uint16_t tInfo1 = 0, tInfo2 = 0, tInfo3 = 0, tInfo4 = 0;
    std::uint8_t commentCount = 0; // as the record claims
    std::uint8_t flags = 0;
    std::string fontName;              // TInfoS, up to its first NUL
    std::vector<std::string> comments; // the lines actually found
    // Where the record's part of the file begins: the comment block when one was found, else
    // the record itself. The picture's bytes end here at the latest.
    std::size_t start = 0;

    // Character data (data type 1) of a kind that has a width in TInfo1: ASCII, ANSi,
    // ANSiMation (file types 0 to 2).
    bool isCharacterText() const { return dataType == 1 && fileType <= 2; }
    // The screen width the record asks for; 0 when it names none.
    int characterWidth() const { return isCharacterText() ? tInfo1 : 0; }
    // iCE colours: the blink bit selects bright backgrounds (flag bit 0, for character and
    // binary text).
    bool iceColours() const { return (dataType == 1 || dataType == 5) && (flags & 1); }
    // The letter spacing the flags ask for: 8, 9, or 0 when they leave it open.
    int letterSpacing() const;
};

// The record at the end of `bytes` (the whole file), or nothing when it does not end with one.
std::optional<Record> readSauce(std::string_view bytes);

// The same, given only the file's tail: `tail` holds the last bytes of a file of `fileSize`
// bytes (the record and its comment block at most are ever needed, see
// kMaxTail); the offsets in the record are the file's.
std::optional<Record> readSauceTail(std::string_view tail, std::uint64_t fileSize);
inline constexpr std::size_t kMaxTail = kRecordSize + 5 + 255 * kCommentLineSize;

} // namespace sauce
