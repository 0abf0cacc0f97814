// The SAUCE reader: fixed offsets within the 128-byte record, little-endian numbers.
#include "sauce.h"

namespace sauce {
namespace {

// Only trailing spaces and NULs are removed: a field holding "AB C" followed by padding gives "AB
// C", with its inner space kept.
std::string field(std::string_view record, std::size_t at, std::size_t size) {
    std::string_view text = record.substr(at, size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return std::string(text);
}

std::uint16_t le16(std::string_view r, std::size_t at) {
    // Each byte goes through uint8_t first, so a char of 0x80 or more does not sign-extend into
    // the high bits.
    return std::uint16_t(std::uint8_t(r[at]) | std::uint8_t(r[at + 1]) << 8);
}

std::uint32_t le32(std::string_view r, std::size_t at) {
    return std::uint32_t(le16(r, at)) | std::uint32_t(le16(r, at + 2)) << 16;
}

} // namespace

int Record::letterSpacing() const {
    if (dataType != 1 && dataType != 5)
        return 0;
    // Bits 1 and 2 of flags select the spacing: 01 asks for 8 and 10 for 9, while 00 and 11 leave
    // it open.
    switch ((flags >> 1) & 3) {
    case 1:
        return 8;
    case 2:
        return 9;
    default:
        return 0;
    }
}

std::optional<Record> readSauceTail(std::string_view tail, std::uint64_t fileSize) {
    // A tail longer than the file would make fileSize - tail.size() below wrap.
    if (tail.size() < kRecordSize || fileSize < tail.size())
        return std::nullopt;
    const std::string_view r = tail.substr(tail.size() - kRecordSize);
    if (r.substr(0, 7) != "SAUCE00")
        return std::nullopt;
    Record s;
    s.title = field(r, 7, 35);
    s.author = field(r, 42, 20);
    s.group = field(r, 62, 20);
    s.date = field(r, 82, 8);
    s.fileSize = le32(r, 90);
    s.dataType = std::uint8_t(r[94]);
    s.fileType = std::uint8_t(r[95]);
    s.tInfo1 = le16(r, 96);
    s.tInfo2 = le16(r, 98);
    s.tInfo3 = le16(r, 100);
    s.tInfo4 = le16(r, 102);
    s.commentCount = std::uint8_t(r[104]);
    s.flags = std::uint8_t(r[105]);
    const std::string_view font = r.substr(106, 22);
    s.fontName = std::string(font.substr(0, font.find('\0')));
    const std::size_t recordAt = tail.size() - kRecordSize;
    std::size_t start = recordAt;
    // The comment block sits right before the record; a count that reaches past the start of
    // the bytes or lands anywhere but on "COMNT" is a lie, and no comment is read.
    const std::size_t block = 5 + std::size_t(s.commentCount) * kCommentLineSize;
    // For 2 comments the block is 5 + 2 * 64 = 133 bytes, ending where the record starts.
    if (s.commentCount > 0 && block <= recordAt && tail.substr(recordAt - block, 5) == "COMNT") {
        start = recordAt - block;
        for (std::size_t i = 0; i < s.commentCount; ++i)
            s.comments.push_back(field(tail, start + 5 + i * kCommentLineSize, kCommentLineSize));
    }
    // start is an offset in the tail, and adding where the tail begins makes it an offset in the
    // file: a 10000-byte file given as its last 8000 bytes, without comments, gives 2000 + 7872 =
    // 9872.
    s.start = std::size_t(fileSize - tail.size()) + start;
    return s;
}

std::optional<Record> readSauce(std::string_view bytes) {
    // Only the last kMaxTail bytes are passed, enough for a record with 255 comment lines.
    const std::size_t keep = bytes.size() < kMaxTail ? bytes.size() : kMaxTail;
    return readSauceTail(bytes.substr(bytes.size() - keep), bytes.size());
}

} // namespace sauce
