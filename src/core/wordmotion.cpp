/*
 * Classifies each byte by its DOS glyph once, in a table built on first use, and moves positions
 * by those classes. A character step treats a CR LF pair as one step, and a word step crosses one
 * run of a class and the blanks after it. Each word scan is capped at kWordScanLimit bytes from
 * where it starts, so a move across a huge run stops at that distance.
 */
#include "wordmotion.h"

#include "dosglyphs.h"

#include <algorithm>
#include <array>

namespace wordmotion {

namespace {

// Whether the byte's glyph is a letter or a digit in Unicode's sense: ASCII letters and digits,
// the accented letters, the Greek letters, ª º ⁿ and the numbers ½ ¼ ².
bool isLetterOrNumber(std::uint8_t byte) {
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z'))
        return true;
    return (byte >= 0x80 && byte <= 0x9A) || byte == 0x9F || (byte >= 0xA0 && byte <= 0xA7) ||
           byte == 0xAB || byte == 0xAC || (byte >= 0xE0 && byte <= 0xEB) || byte == 0xED ||
           byte == 0xEE || byte == 0xFC || byte == 0xFD;
}

} // namespace

ByteClass classOf(std::uint8_t byte) {
    static const auto table = [] {
        std::array<ByteClass, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char32_t ch = dosglyphs::toUnicode(std::uint8_t(i));
            // Line breaks are tested first, then TAB and blank glyphs, then word bytes; anything
            // left is Other.
            if (i == '\r' || i == '\n')
                t[std::size_t(i)] = ByteClass::Break;
            else if (i == '\t' || dosglyphs::isBlankGlyph(ch))
                t[std::size_t(i)] = ByteClass::Blank;
            else if (i == '_' || isLetterOrNumber(std::uint8_t(i)))
                t[std::size_t(i)] = ByteClass::Word;
            else
                t[std::size_t(i)] = ByteClass::Other;
        }
        return t;
    }();
    return table[byte];
}

bool betweenCrLf(const Document& doc, Position pos) {
    // The bounds are checked before either byte is read.
    return pos > 0 && pos < doc.length() && doc.at(pos - 1) == '\r' && doc.at(pos) == '\n';
}

Position normalize(const Document& doc, Position pos) {
    pos = std::clamp<Position>(pos, 0, doc.length());
    return betweenCrLf(doc, pos) ? pos + 1 : pos;
}

Position nextChar(const Document& doc, Position pos) {
    return pos >= doc.length() ? doc.length() : normalize(doc, pos + 1);
}

Position previousChar(const Document& doc, Position pos) {
    if (pos <= 0)
        return 0;
    --pos;
    // Stepping left from just after a CR LF lands between the two: in "a\r\nb", position 3 goes to
    // 2 and then on to 1.
    return betweenCrLf(doc, pos) ? pos - 1 : pos;
}

Position nextWord(const Document& doc, Position pos) {
    const Position len = doc.length();
    if (pos >= len)
        return len;
    if (classOf(doc.at(pos)) == ByteClass::Break)
        return normalize(doc, pos + 1);
    const Position limit = std::min(len, pos + kWordScanLimit);
    const ByteClass c = classOf(doc.at(pos));
    // From a blank only the blanks are skipped; otherwise the run of the byte's class and then the
    // blanks: in "ab  cd", 0 goes to 4.
    if (c != ByteClass::Blank)
        while (pos < limit && classOf(doc.at(pos)) == c)
            ++pos;
    while (pos < limit && classOf(doc.at(pos)) == ByteClass::Blank)
        ++pos;
    return pos;
}

Position previousWord(const Document& doc, Position pos) {
    if (pos <= 0)
        return 0;
    // At a line's start the move crosses the line break before it, and stops.
    if (classOf(doc.at(pos - 1)) == ByteClass::Break)
        return previousChar(doc, pos);
    const Position limit = std::max<Position>(0, pos - kWordScanLimit);
    while (pos > limit && classOf(doc.at(pos - 1)) == ByteClass::Blank)
        --pos;
    // A break before the skipped blanks ends the move at the line's start rather than crossing it.
    if (pos > limit && classOf(doc.at(pos - 1)) != ByteClass::Break) {
        const ByteClass c = classOf(doc.at(pos - 1));
        while (pos > limit && classOf(doc.at(pos - 1)) == c)
            --pos;
    }
    return pos;
}

std::pair<Position, Position> wordAt(const Document& doc, Position pos) {
    const Position len = doc.length();
    if (len == 0)
        return {0, 0};
    // At the end, or on a break, the byte before is taken, so a double-click at a line's end
    // selects the word before it.
    const Position probe = pos < len && classOf(doc.at(pos)) != ByteClass::Break ? pos : pos - 1;
    // Position 0 at a break, or before a break, gives the empty range at `pos`.
    if (probe < 0 || classOf(doc.at(probe)) == ByteClass::Break)
        return {pos, pos};
    const ByteClass c = classOf(doc.at(probe));
    Position s = probe, e = probe + 1;
    const Position lo = std::max<Position>(0, probe - kWordScanLimit);
    const Position hi = std::min(len, probe + kWordScanLimit);
    while (s > lo && classOf(doc.at(s - 1)) == c)
        --s;
    while (e < hi && classOf(doc.at(e)) == c)
        ++e;
    return {s, e};
}

} // namespace wordmotion
