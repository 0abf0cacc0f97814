#include "search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c | 0x20 : c;
}

#ifdef __SSE2__
bool isLetter(unsigned char c) {
    const unsigned char f = fold(c);
    return f >= 'a' && f <= 'z';
}
#endif

bool equalNoCase(const char* bytes, std::string_view needle) {
    for (std::size_t i = 0; i < needle.size(); ++i)
        if (fold(static_cast<unsigned char>(bytes[i])) !=
            fold(static_cast<unsigned char>(needle[i])))
            return false;
    return true;
}

bool equalAt(const char* bytes, std::string_view needle, bool matchCase) {
    return matchCase ? std::memcmp(bytes, needle.data(), needle.size()) == 0
                     : equalNoCase(bytes, needle);
}

// 16 start positions at a time: a position is a candidate when its byte matches the needle's
// first byte and the byte m-1 further on its last one; only candidates are compared in full.
// Without case, or-ing 0x20 into a byte maps exactly 'A' and 'a' (and so on) onto the
// lower-case letter, so for a letter the test is exact, and other bytes are compared as they
// are. (Faster than glibc's memmem on text, where the pair is rare.)
const char* find(const char* h, std::size_t n, std::string_view needle, bool matchCase) {
    const std::size_t m = needle.size();
    if (m > n)
        return nullptr;
    const std::size_t starts = n - m + 1;
    std::size_t i = 0;
#ifdef __SSE2__
    const auto first = static_cast<unsigned char>(needle.front());
    const auto last = static_cast<unsigned char>(needle.back());
    const unsigned char firstOr = !matchCase && isLetter(first) ? 0x20 : 0;
    const unsigned char lastOr = !matchCase && isLetter(last) ? 0x20 : 0;
    const __m128i firstOrs = _mm_set1_epi8(char(firstOr));
    const __m128i lastOrs = _mm_set1_epi8(char(lastOr));
    const __m128i firstWant = _mm_set1_epi8(char(firstOr ? fold(first) : first));
    const __m128i lastWant = _mm_set1_epi8(char(lastOr ? fold(last) : last));
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        unsigned hits = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstOrs), firstWant),
                                            _mm_cmpeq_epi8(_mm_or_si128(b, lastOrs), lastWant))));
        for (; hits != 0; hits &= hits - 1) {
            const std::size_t k = i + std::size_t(__builtin_ctz(hits));
            if (equalAt(h + k, needle, matchCase))
                return h + k;
        }
    }
#endif
    for (; i < starts; ++i)
        if (equalAt(h + i, needle, matchCase))
            return h + i;
    return nullptr;
}

} // namespace

namespace search {

const char* findInBlock(const char* bytes, std::size_t count, std::string_view needle,
                        bool matchCase) {
    if (needle.empty() || needle.size() > count)
        return nullptr;
    return find(bytes, count, needle, matchCase);
}

std::optional<Position> firstIn(const Document& doc, std::string_view needle, bool matchCase,
                                Position begin, Position end) {
    const Position m = Position(needle.size());
    begin = std::max<Position>(begin, 0);
    end = std::min(end, doc.length() - m + 1);
    if (m == 0 || begin >= end)
        return std::nullopt;
    const Position limit = end + m - 1; // the last byte a match starting before `end` reads
    std::string seam;
    for (Position pos = begin; pos < end;) {
        const std::string_view chunk = doc.chunk(pos);
        const Position count = std::min(Position(chunk.size()), limit - pos);
        if (const char* p = findInBlock(chunk.data(), std::size_t(count), needle, matchCase))
            return pos + (p - chunk.data());
        const Position next = pos + count;
        if (next >= limit)
            break;
        // A match that starts in this piece's last m-1 bytes (and before `end`) and ends in
        // the pieces after it.
        if (m > 1) {
            const Position from = std::max(pos, next - (m - 1));
            seam = doc.text(from, std::min(limit, next + m - 1) - from);
            if (const char* p = findInBlock(seam.data(), seam.size(), needle, matchCase);
                p && from + (p - seam.data()) < std::min(next, end))
                return from + (p - seam.data());
        }
        pos = next;
    }
    return std::nullopt;
}

std::optional<Position> lastIn(const Document& doc, std::string_view needle, bool matchCase,
                               Position begin, Position end) {
    // Blocks from the end backwards; in each, the matches forwards, keeping the last.
    constexpr Position kBlock = Position(64) << 10;
    begin = std::max<Position>(begin, 0);
    for (Position hi = end; hi > begin;) {
        const Position lo = std::max(begin, hi - kBlock);
        std::optional<Position> last;
        for (auto p = firstIn(doc, needle, matchCase, lo, hi); p;
             p = firstIn(doc, needle, matchCase, *p + 1, hi))
            last = p;
        if (last)
            return last;
        hi = lo;
    }
    return std::nullopt;
}

} // namespace search

Search::Search(std::string needle, bool matchCase, Direction direction, Position from,
               Position length)
    : needle_(std::move(needle)), matchCase_(matchCase), direction_(direction),
      from_(std::clamp<Position>(from, 0, length)), length_(length), cursor_(from_) {
    done_ = needle_.empty();
}

bool Search::step(const Document& doc, Position budget) {
    budget = std::max<Position>(budget, 1);
    const bool forward = direction_ == Direction::Forward;
    while (!done_ && budget > 0) {
        // The pass's range of start positions: forwards [from, length) then [0, from);
        // backwards [0, from) then [from, length), each from its far end down.
        const bool firstPass = pass_ == 0;
        const Position lo = forward == firstPass ? from_ : 0;
        const Position hi = forward == firstPass ? length_ : from_;
        Position a, b;
        if (forward) {
            a = cursor_;
            b = std::min(hi, cursor_ + budget);
            match_ = search::firstIn(doc, needle_, matchCase_, a, b);
            cursor_ = b;
        } else {
            b = cursor_;
            a = std::max(lo, cursor_ - budget);
            match_ = search::lastIn(doc, needle_, matchCase_, a, b);
            cursor_ = a;
        }
        searched_ += b - a;
        budget -= std::max<Position>(b - a, 1);
        if (match_) {
            done_ = true;
        } else if (forward ? cursor_ >= hi : cursor_ <= lo) {
            if (pass_ == 1) {
                done_ = true;
            } else {
                pass_ = 1;
                cursor_ = forward ? 0 : length_;
            }
        }
    }
    return done_;
}

double Search::progress() const {
    return done_ || length_ == 0 ? 1.0 : double(searched_) / double(length_);
}
