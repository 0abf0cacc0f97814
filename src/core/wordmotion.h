// Where the caret goes when it moves by a character or a word, and the word a double-click
// selects. Positions never fall between the CR and the LF of one line break: the pair is one
// step, as it is one terminator.
#pragma once

#include "document.h"

#include <cstdint>
#include <utility>

namespace wordmotion {

// What a byte is to word motion, by its DOS glyph: a line break (CR, LF), a blank (TAB, the
// space glyphs), a word character (letters, digits, '_') or anything else.
enum class ByteClass { Blank, Word, Break, Other };
ByteClass classOf(std::uint8_t byte);

// A word move or a double-click looks at most this far for the word's end.
inline constexpr Position kWordScanLimit = Position(1) << 20;

// True when `pos` lies between a CR and the LF that follows it.
bool betweenCrLf(const Document& doc, Position pos);
// `pos` clamped to the document, and moved past the LF when it lies inside a CR LF pair.
Position normalize(const Document& doc, Position pos);

// One character to the right / to the left; a CR LF pair counts as one.
Position nextChar(const Document& doc, Position pos);
Position previousChar(const Document& doc, Position pos);

// The start of the next word (after the blanks following the current one); a line break is a
// stop of its own. The previous word's start; at a line's start, the line break before it.
Position nextWord(const Document& doc, Position pos);
Position previousWord(const Document& doc, Position pos);

// The run of bytes of one class around `pos` (the byte at it, or the one before at a line's
// end), as [first, second). An empty range at a line break.
std::pair<Position, Position> wordAt(const Document& doc, Position pos);

} // namespace wordmotion
