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
// start of the row that holds the segment's first byte. It is found by looking back one
// segment: every row start that could lie in a window there is followed forward, and where
// all of them meet, the rows from the line's start meet too (any row sequence passes through
// that window). Only text whose rows never meet from different starts (words all of one
// length, say) needs the walk from the nearest anchor already known, once. With wrap off,
// the column where each segment starts is kept (computed once, lazily) so that a far column
// of a long line is found without rescanning.
#pragma once

#include "document.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace textlayout {

inline constexpr Position kSegmentBytes = 65536;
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
    Segment segmentOf(Position lineStartPos, Position lineEnd, Position pos) const;
    const std::vector<Position>& breaks(Position segStart, Position segEnd, Position lineEnd) const;
    Position anchor(Position lineStartPos, Position lineEnd, Position k) const;
    Position meetingRowStart(Position lineEnd, Position k0Start, Position boundary) const;
    Position rowStartAtOrBefore(Position from, Position boundary, Position lineEnd) const;
    VisualLine fromBreaks(Line line, Position lineEnd, const std::vector<Position>& starts,
                          std::size_t i, Position segEnd) const;
    Column segmentColumn(Position lineStartPos, Position lineEnd, Position k) const;
    void dropStaleCaches() const;

    const Document* doc_;
    Column width_ = 0;

    // Visual line starts of recently wrapped segments.
    struct BreakCache {
        Position segStart;
        Position segEnd;
        std::vector<Position> starts;
    };
    mutable std::list<BreakCache> breakCache_;
    // Columns where the segments of recently seen long lines start (wrap off).
    struct ColumnCache {
        Position lineStart;
        std::vector<Column> columns; // columns[k]: column at lineStart + k * kSegmentBytes
    };
    mutable std::list<ColumnCache> columnCache_;
    // Anchors of the segments of recently seen long lines (wrap on).
    struct AnchorCache {
        Position lineStart;
        std::vector<Position> anchors; // anchors[k]: start of the row holding segment k's
                                       // first byte; -1 while unknown
    };
    mutable std::list<AnchorCache> anchorCache_;
    mutable std::uint64_t cacheRevision_ = 0;
    mutable const Document* cacheDocument_ = nullptr;
};
