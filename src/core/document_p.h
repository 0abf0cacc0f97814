// The document's insides, shared by the files it is made of: document.cpp (building, reading,
// the edit path) and documentundo.cpp (the history recorded, and its steps taken back and
// made again). Nothing outside the document includes this.
#pragma once

#include "document.h"
#include "linescan.h"
#include "linestarts.h"
#include "piecetable.h"
#include "tabblocks.h"
#include "undohistory.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace documentdetail {

// Adds to `out` the line starts in [pos, pos + n] once the `runs` of n bytes stand at pos,
// between the byte `before` and the byte `after` (-1 where there is none).
template <class Runs>
void startsAround(int before, const Runs& runs, int after, Position pos,
                  std::vector<Position>& out) {
    int first = after;
    for (const std::string_view run : runs)
        if (!run.empty()) {
            first = static_cast<unsigned char>(run[0]);
            break;
        }
    if (before == '\n' || (before == '\r' && first != '\n'))
        out.push_back(pos);
    bool pendingCR = false; // the last run ended with a CR
    for (const std::string_view run : runs) {
        if (run.empty())
            continue;
        if (pendingCR && run[0] != '\n')
            out.push_back(pos);
        pendingCR = scanLineEnds(run.data(), Position(run.size()),
                                 [&](Position j) { out.push_back(pos + j); });
        pos += Position(run.size());
    }
    if (pendingCR && after != '\n')
        out.push_back(pos);
}

inline void startsAround(int before, std::string_view bytes, int after, Position pos,
                         std::vector<Position>& out) {
    startsAround(before, std::span<const std::string_view>(&bytes, 1), after, pos, out);
}

} // namespace documentdetail

struct Document::Impl {
    PieceTable pieces;
    LineStarts lines;
    TabBlocks tabs; // of the original buffer
    UndoHistory history;
    LineBreak lineBreak = LineBreak::CrLf;
    std::uint64_t revision = 0;

    Impl() = default;
    // `lines` is the index of the bytes, its end set to their length; `tabs` their TAB map.
    Impl(std::unique_ptr<char[]> bytes, Position size, LineStarts&& index, TabBlocks&& tabMap);

    // How an edit goes into the history: alone, as a group, as one key press of overtyping,
    // or not at all (it is an undo or redo).
    enum class Record { Plain, Group, Overtype, None };

    int byteAt(Position p) const {
        return p >= 0 && p < pieces.length() ? static_cast<unsigned char>(pieces.at(p)) : -1;
    }
    bool isLineStart(Position p) const {
        const char before = pieces.at(p - 1);
        if (before == '\n')
            return true;
        return before == '\r' && (p == pieces.length() || pieces.at(p) != '\n');
    }
    // The first line that starts at pos or after it, pos >= 1 (line 0 never changes).
    Line firstLineFrom(Position pos) const {
        pos = std::max<Position>(pos, 1);
        const Line line = lines.lineOf(pos);
        return lines.start(line) == pos ? line : line + 1;
    }
    void startsIn(Position from, Position to, std::vector<Position>& out) const;
    Change edit(Position pos, Position count, std::string_view bytes, Record how);
    void record(Position pos, Position count, std::string_view bytes, ByteSnapshot erased,
                Record how);
    // Undoes a held erase: puts its bytes back at pos.
    Change insertHeld(Position pos, const ByteSnapshot& bytes);
    // Reserves what `cost()` says the pieces need. A reserve that moves the add buffer makes
    // held runs in the old one copies, so the cost is asked again until it holds.
    template <class Cost> void reserveHeld(Cost&& cost) {
        for (PieceTable::Cost c = cost();;) {
            pieces.reserve(c.pieces, c.bytes);
            const PieceTable::Cost again = cost();
            if (again.bytes <= c.bytes && again.pieces <= c.pieces)
                return;
            c = again;
        }
    }
    Change takeStep(bool redo);

    // The one range of bytes that covers the edits of one call, as they are made in turn.
    struct EditRange {
        Position start = 0;
        Position removed = 0;
        Position inserted = 0;
        bool any = false;

        void add(Position pos, Position r, Position i) {
            if (!any) {
                *this = {pos, r, i, true};
                return;
            }
            // Where the two ranges end, in the bytes just before this edit and before the first.
            const Position end = std::max(start + inserted, pos + r);
            const Position endAtFirst = end - inserted + removed;
            start = std::min(start, pos);
            removed = endAtFirst - start;
            inserted = end - r + i - start;
        }
    };
    // The lines follow from the bytes: only line starts in the range can have changed.
    Change report(const EditRange& s, Line linesBefore) const {
        if (!s.any)
            return {};
        Change c{s.start, s.removed, s.inserted, {}, 0, 0};
        c.line = lines.lineOf(std::max<Position>(s.start - 1, 0));
        c.linesAdded = lines.lineOf(s.start + s.inserted) - c.line;
        c.linesRemoved = c.linesAdded - (lines.lines() - linesBefore);
        return c;
    }
};
