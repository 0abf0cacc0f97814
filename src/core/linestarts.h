// The line index: the start of every line, in blocks of a few thousand. Each block keeps its
// starts as 32-bit offsets from a base of its own, so an edit shifts the lines after it by
// moving the bases of the blocks after it (a few thousand additions for a 1 GiB file) plus
// the rest of one block, and adds or removes starts inside one block. Every edit thus costs
// O(B + lines / B) wherever it is, with no pending work left for a later edit to pay; a
// single array of 13 million starts would move tens of megabytes for a line break typed far
// from the last one. The 32-bit offsets halve the index (54 MB for 13 million lines); a
// block whose starts would spread over more than 4 GiB is cut in two.
// The blocks' arrays come from a memory resource given to the index: a file's loader may hand
// one that takes big chunks from the system at once, where tens of thousands of small
// allocations would each be faulted in a page at a time.
#pragma once

#include "position.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

class LineStarts {
public:
    static constexpr Position kBlockSize = 4096;
    static constexpr Position kMaxOffset = Position(UINT32_MAX);

    // One empty line: [0, 0). The blocks' arrays come from `memory` (from new and delete when
    // there is none). The index and its copies use it from one thread at a time.
    explicit LineStarts(Position blockSize = kBlockSize,
                        std::shared_ptr<std::pmr::memory_resource> memory = {});
    LineStarts(const LineStarts&) = default;
    LineStarts(LineStarts&&) noexcept = default;
    // The blocks go back to the memory they came from before that memory may go.
    LineStarts& operator=(LineStarts&& other) noexcept {
        blocks_ = std::move(other.blocks_);
        memory_ = std::move(other.memory_);
        count_ = other.count_;
        end_ = other.end_;
        blockSize_ = other.blockSize_;
        hint_ = other.hint_;
        return *this;
    }
    LineStarts& operator=(const LineStarts& other) { return *this = LineStarts(other); }

    // Building: `start` becomes the start of a new last line; starts come in ascending order.
    // Inline: loading calls it for every line of the file.
    void append(Position start) {
        Block& b = blocks_.back();
        if (Position(b.starts.size()) < blockSize_ && start - b.base <= kMaxOffset) [[likely]] {
            b.starts.push_back(std::uint32_t(start - b.base));
            ++count_;
        } else {
            appendBlock(start);
        }
    }
    // The same for `count` starts at once.
    void append(const Position* starts, Position count);
    // Sets where the last line ends (the document's length) without moving any start.
    void setEnd(Position end) { end_ = end; }

    Line lines() const { return Line(count_); }
    Position end() const { return end_; }
    // The start of `line`; lines() gives the end.
    Position start(Line line) const;
    // The last line whose start is <= pos.
    Line lineOf(Position pos) const;

    // One edit of the index: the starts of lines line .. line+removed-1 (line >= 1) give way
    // to `count` new starts, and the starts after them and the end move by `delta`. The new
    // starts ascend between the start of line-1 and the moved start of line+removed. Either
    // all of it is done or, when memory runs out (std::bad_alloc), nothing: what may
    // allocate comes first, the changes after it cannot fail.
    void replace(Line line, std::int64_t removed, const Position* starts, std::int64_t count,
                 Position delta);
    // Inserts starts so that they become lines line .. line+count-1 (line >= 1). They must
    // fall between the starts of lines line-1 and line.
    void insert(Line line, const Position* starts, std::int64_t count) {
        replace(line, 0, starts, count, 0);
    }
    // Removes the starts of lines line .. line+count-1 (line >= 1).
    void remove(Line line, std::int64_t count) { replace(line, count, nullptr, 0, 0); }
    // Adds `delta` to the starts of the lines after `line`, and to the end. The starts must
    // stay ascending.
    void shift(Line line, Position delta) { replace(line + 1, 0, nullptr, 0, delta); }

    // Starts ascending from 0, only the last line may be empty, the blocks add up.
    bool check() const;

private:
    // The allocator of the blocks' arrays: from the index's memory resource, and room added
    // at the end of an array is left as it is, since the starts are written into it at once.
    template <class T> struct Allocator : std::pmr::polymorphic_allocator<T> {
        using Base = std::pmr::polymorphic_allocator<T>;
        template <class U> struct rebind { using other = Allocator<U>; };
        Allocator(std::pmr::memory_resource* r) noexcept : Base(r) {}
        template <class U> Allocator(const Allocator<U>& other) noexcept : Base(other.resource()) {}
        // A copy of the index keeps to the same memory.
        Allocator select_on_container_copy_construction() const { return *this; }
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... A> void construct(U* p, A&&... args) {
            Base::construct(p, std::forward<A>(args)...);
        }
    };
    using Starts = std::vector<std::uint32_t, Allocator<std::uint32_t>>;

    // Line numbers inside are plain integers: they index the blocks' arrays.
    struct Block {
        Position base;      // the starts below are offsets from it
        std::int64_t first; // the line of the first start
        Starts starts;
        Position at(std::size_t i) const { return base + Position(starts[i]); }
    };
    void appendBlock(Position start);
    std::size_t blockOfLine(std::int64_t line) const;
    void renumberFrom(std::size_t k);
    std::size_t rebuild(std::size_t k, std::size_t last, const std::vector<Position>& starts);

    Starts newStarts() const;

    std::shared_ptr<std::pmr::memory_resource> memory_; // before the blocks: it outlives them
    std::vector<Block> blocks_;
    std::int64_t count_ = 1;
    Position end_ = 0;
    Position blockSize_;
    mutable std::size_t hint_ = 0; // the block found last: lines are mostly read in order
};
