// The line index: the start of every line, in blocks of a few thousand. Each block keeps its
// starts relative to a base of its own, so an edit shifts the lines after it by moving the
// bases of the blocks after it (a few thousand additions for a 1 GiB file) plus the rest of
// one block, and adds or removes starts inside one block. Every edit thus costs
// O(B + lines / B) wherever it is, with no pending work left for a later edit to pay; a
// single array of 13 million starts would move tens of megabytes for a line break typed far
// from the last one.
#pragma once

#include "document.h"

#include <vector>

class LineStarts {
public:
    static constexpr Position kBlockSize = 4096;

    // One empty line: [0, 0).
    explicit LineStarts(Position blockSize = kBlockSize);

    // Building: `start` becomes the start of a new last line; starts come in ascending order.
    // Inline: loading calls it for every line of the file.
    void append(Position start) {
        Block& b = blocks_.back();
        if (Position(b.starts.size()) < blockSize_) {
            b.starts.push_back(start - b.base);
            ++count_;
        } else {
            appendBlock(start);
        }
    }
    // Sets where the last line ends (the document's length) without moving any start.
    void setEnd(Position end) { end_ = end; }

    Position lines() const { return count_; }
    Position end() const { return end_; }
    // The start of `line`; lines() gives the end.
    Position start(Position line) const;
    // The last line whose start is <= pos.
    Position lineOf(Position pos) const;

    // Inserts starts so that they become lines line .. line+count-1 (line >= 1). They must
    // fall between the starts of lines line-1 and line.
    void insert(Position line, const Position* starts, Position count);
    // Removes the starts of lines line .. line+count-1 (line >= 1).
    void remove(Position line, Position count);
    // Adds `delta` to the starts of the lines after `line`, and to the end.
    void shift(Position line, Position delta);

    // Starts ascending from 0, only the last line may be empty, the blocks add up.
    bool check() const;

private:
    struct Block {
        Position base;  // the starts below are relative to it
        Position first; // the line of the first start
        std::vector<Position> starts;
    };
    void appendBlock(Position start);
    std::size_t blockOfLine(Position line) const;
    void renumberFrom(std::size_t k);
    void splitIfLarge(std::size_t k);

    std::vector<Block> blocks_;
    Position count_ = 1;
    Position end_ = 0;
    Position blockSize_;
    mutable std::size_t hint_ = 0; // the block found last: lines are mostly read in order
};
