// TextLayout: where the bytes of a document fall on the editor's grid of cells. It finds
// visual lines on demand near a given byte offset and never lays out the whole document.
//
// Columns: every byte takes one cell, except TAB, which advances to the next multiple of 8
// (columnAfter() is the one place that says so). Line terminators take no cell.
//
// Visual lines: with wrap off, a visual line is a logical line. With wrap on (a width in
// columns), a logical line breaks after the last blank (space or TAB) that fits, or inside a
// word longer than the width; a blank that does not fit hangs at the end of its line.
//
// Very long lines: a line longer than kSegmentBytes is seen as segments of that many bytes
// counted from its start, so that work near any offset stays bounded. With wrap on, the
// rows are the same as a wrap from the line's start; what a segment adds is an anchor, the
// start of the row that holds the segment's first byte. Each row start decides the next
// one, and a row is at most width + 1 bytes, so every row sequence has a start in the
// width + 1 bytes that open the segment before. An anchor is found, in this order:
//  - by walking one segment from the anchor before, when that one is known;
//  - by the local rule: the rows from every one of those width + 1 starts are followed
//    forward, and when all of them have met before the segment's first byte, the row they
//    share there is the anchor, exactly (the rows from the line's start pass through that
//    window too, so they meet it);
//  - by walking from the nearest exact anchor when it lies within kNearbySegments;
//  - otherwise (text so regular that rows from different starts never meet: words all of
//    one length, no blank at all) a provisional anchor is taken, the row of the lowest of
//    those starts, so that the screen shows at once; refine() then walks the line from its
//    last exact anchor in slices of bounded time and puts the exact anchors in place.
// With wrap off, the column where each segment starts is kept (computed once, lazily) so
// that a far column of a long line is found without rescanning.
#pragma once

#include "document.h"
#include "lrucache.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace textlayout {

inline constexpr Position kSegmentBytes = 65536;
// How far (in segments) an exact anchor may lie for a lookup to walk from it at once.
inline constexpr Position kNearbySegments = 16;
inline constexpr Column kTabWidth = 8;

// The column after drawing `byte` at column `col`.
constexpr Column columnAfter(Column col, std::uint8_t byte) {
    return byte == '\t' ? (col / kTabWidth + 1) * kTabWidth : col + 1;
}
// The column after drawing `n` bytes from column `col`.
Column columnAfter(Column col, const char* bytes, std::size_t n);

inline bool isBlank(std::uint8_t byte) {
    return byte == ' ' || byte == '\t';
}

// How many of the `n` bytes (the rest of a segment, starting a visual line at column 0) go
// on that visual line when it is `width` columns wide (width >= 1). At least one when n > 0.
std::size_t wrapLength(const char* bytes, std::size_t n, Column width);
// The same, quicker where the row holds no TAB: looks only at the bytes near the edge.
std::size_t rowLength(const char* bytes, std::size_t n, Column width);
// The same for bytes known to hold no TAB.
std::size_t rowLengthWithoutTabs(const char* bytes, std::size_t n, Column width);
// The widest wrap honoured: a row (at most width + 1 bytes) must stay well inside a segment.
inline constexpr Column kMaxWrapWidth = kSegmentBytes / 4;

} // namespace textlayout

// One visual line: the bytes [start, end) drawn on one row. `line` is its logical line;
// `lineStart` and `lineEnd` the logical line's start and end (where its terminator begins).
struct VisualLine {
    Position start = 0;
    Position end = 0;
    Line line;
    Position lineStart = 0;
    Position lineEnd = 0;
    bool operator==(const VisualLine&) const = default;
};

class TextLayout {
public:
    explicit TextLayout(const Document* document);

    // After the document was replaced (not merely edited), or to drop every cache.
    void setDocument(const Document* document);
    // Tells of a change of the document, the only one since revision `before`: what was
    // found about the bytes before it is kept (so typing at the end of a long line does not
    // rescan it). Without this call, any change of the document drops everything.
    void noteEdit(const Change& change, std::uint64_t before);
    // 0: no wrap. Otherwise the width in columns (at least 1, at most kMaxWrapWidth).
    void setWrapWidth(Column width);
    Column wrapWidth() const { return width_; }

    // Whether every row found so far is exact (no provisional anchor is in use).
    bool settled() const;
    // Walks long lines from their last exact anchors towards their provisional ones for
    // about `budget`, putting exact anchors in place. True when a row already found has
    // changed: visual lines taken before then must be looked up again. Like every lookup,
    // it changes only what the layout keeps of what it found.
    bool refine(std::chrono::microseconds budget) const;

    // The visual line holding `pos` (0 <= pos <= length). A position where a line wraps
    // belongs to the visual line it starts.
    VisualLine lineAt(Position pos) const;
    // Steps to the following / preceding visual line; false (and `vl` unchanged) at an end.
    bool next(VisualLine& vl) const;
    bool prev(VisualLine& vl) const;
    // The first visual line of the document / the last one.
    VisualLine first() const;
    VisualLine last() const;

    // The column of `pos` (vl.start <= pos <= vl.end) on its visual line.
    Column columnOf(const VisualLine& vl, Position pos) const;
    // The position on `vl` whose cell boundary is nearest to `col` (a fractional column,
    // e.g. a mouse x divided by the cell width); ties go to the earlier position.
    Position positionNear(const VisualLine& vl, double col) const;
    // The first byte on `vl` whose cell reaches past column `col`, and the column where
    // that byte's cell starts (<= col). Returns vl.end and its column when the line ends
    // before `col`.
    std::pair<Position, Column> seekColumn(const VisualLine& vl, Column col) const;
    // The width of `vl` in columns. With `exact` false, a long line whose segment columns
    // are not known yet gives a cheap lower bound (its length in bytes).
    Column width(const VisualLine& vl, bool exact) const;

private:
    struct Segment {
        Position start;
        Position end;
    };
    // The rows that hold a segment's first byte, as found from the starts in a window: one
    // when all of them met, else one for each row sequence still apart.
    struct Meeting {
        std::vector<Position> rowStarts;
        bool met;
    };
    struct Anchor {
        Position start = -1; // -1 while unknown
        bool exact = false;
    };
    Segment segmentOf(Position lineStart, Position lineEnd, Position pos) const;
    const std::vector<Position>& breaks(Position segStart, Position segEnd, Position lineEnd) const;
    Anchor anchor(Position lineStart, Position lineEnd, Position segment) const;
    std::vector<Anchor>& anchorsOf(Position lineStart) const;
    Meeting meetingRowStart(Position lineEnd, Position from, Position boundary) const;
    Position rowStartAtOrBefore(Position from, Position boundary, Position lineEnd) const;
    VisualLine fromBreaks(Line line, Position lineEnd, const std::vector<Position>& starts,
                          std::size_t i, Position segEnd) const;
    Column segmentColumn(Position lineStart, Position lineEnd, Position segment) const;
    void dropStaleCaches() const;
    void clearCaches() const;

    const Document* doc_;
    Column width_ = 0;

    // Row starts of recently wrapped segments, by the segment's first and end position.
    struct SegmentKey {
        Position start;
        Position end;
        bool operator==(const SegmentKey&) const = default;
    };
    mutable LruCache<SegmentKey, std::vector<Position>> breakCache_{8};
    // Columns where the segments of recently seen long lines start (wrap off), by the line's
    // start: element k is the column at lineStart + k * kSegmentBytes.
    mutable LruCache<Position, std::vector<Column>> columnCache_{4};
    // Anchors of the segments of recently seen long lines (wrap on), by the line's start:
    // element k is the start of the row holding segment k's first byte.
    mutable LruCache<Position, std::vector<Anchor>> anchorCache_{4};
    mutable std::uint64_t cacheRevision_ = 0;
    mutable const Document* cacheDocument_ = nullptr;
};
