// The SAUCE reader on any bytes, the whole file and tails of it. What must hold:
// - a record is found only when the bytes end with 128 bytes starting "SAUCE00", and each of
//   its texts is the start of its own field in those 128 bytes (padding taken off);
// - comments come only with a real comment block: "COMNT" and as many 64-byte lines as the
//   record counts, right before the record; then the record's part starts at "COMNT",
//   otherwise at the record;
// - read from any tail that holds the record and its comment block, it is the same record;
//   from a tail too short for the block, the same record without comments.
// The bytes are read where libFuzzer put them, so a read past either end shows.
#include "fuzzcheck.h"
#include "sauce.h"

#include <cstdint>
#include <string_view>

namespace {

bool fieldOf(std::string_view bytes, std::size_t at, std::size_t size, const std::string& text) {
    const std::string_view field = bytes.substr(at, size);
    if (!field.starts_with(text))
        return false;
    for (const char c : field.substr(text.size()))
        if (c != ' ' && c != '\0')
            return false;
    return true;
}

bool sameRecord(const sauce::Record& a, const sauce::Record& b) {
    return a.title == b.title && a.author == b.author && a.group == b.group && a.date == b.date &&
           a.fileSize == b.fileSize && a.dataType == b.dataType && a.fileType == b.fileType &&
           a.tInfo1 == b.tInfo1 && a.tInfo2 == b.tInfo2 && a.tInfo3 == b.tInfo3 &&
           a.tInfo4 == b.tInfo4 && a.commentCount == b.commentCount && a.flags == b.flags &&
           a.fontName == b.fontName;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<sauce::Record> r = sauce::readSauce(bytes);
    const bool hasRecord =
        size >= sauce::kRecordSize && bytes.substr(size - sauce::kRecordSize, 7) == "SAUCE00";
    FUZZ_CHECK(bool(r) == hasRecord);
    if (!r)
        return 0;

    const std::size_t at = size - sauce::kRecordSize;
    const std::string_view record = bytes.substr(at);
    FUZZ_CHECK(fieldOf(record, 7, 35, r->title));
    FUZZ_CHECK(fieldOf(record, 42, 20, r->author));
    FUZZ_CHECK(fieldOf(record, 62, 20, r->group));
    FUZZ_CHECK(fieldOf(record, 82, 8, r->date));
    FUZZ_CHECK(r->fontName.size() <= 22 && record.substr(106).starts_with(r->fontName));
    FUZZ_CHECK(r->fontName.find('\0') == std::string::npos);
    FUZZ_CHECK(r->commentCount == std::uint8_t(record[104]));
    FUZZ_CHECK(r->tInfo1 == (std::uint8_t(record[96]) | std::uint8_t(record[97]) << 8));

    const std::size_t block = 5 + std::size_t(r->commentCount) * sauce::kCommentLineSize;
    const bool hasBlock =
        r->commentCount > 0 && block <= at && bytes.substr(at - block, 5) == "COMNT";
    if (hasBlock) {
        FUZZ_CHECK(r->comments.size() == r->commentCount);
        FUZZ_CHECK(r->start == at - block);
        for (std::size_t i = 0; i < r->comments.size(); ++i)
            FUZZ_CHECK(fieldOf(bytes, at - block + 5 + i * sauce::kCommentLineSize,
                               sauce::kCommentLineSize, r->comments[i]));
    } else {
        FUZZ_CHECK(r->comments.empty());
        FUZZ_CHECK(r->start == at);
    }

    // Tails: the shortest that holds the record, one that holds the block too, and one a
    // byte short of it; each in a copy of its own size so that a read before it shows.
    for (const std::size_t keep : {sauce::kRecordSize, hasBlock ? block + sauce::kRecordSize : size,
                                   hasBlock ? block + sauce::kRecordSize - 1 : size}) {
        const std::string_view tail = bytes.substr(size - keep);
        const std::string copy(tail);
        const auto t = sauce::readSauceTail(copy, size);
        FUZZ_CHECK(t && sameRecord(*t, *r));
        if (hasBlock && keep == block + sauce::kRecordSize) {
            FUZZ_CHECK(t->comments == r->comments && t->start == r->start);
        } else if (hasBlock) {
            FUZZ_CHECK(t->comments.empty() && t->start == at);
        }
    }
    // A tail that claims a file shorter than itself is refused.
    FUZZ_CHECK(!sauce::readSauceTail(bytes, size - 1));
    return 0;
}
