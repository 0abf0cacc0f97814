/*
 * Keeps the start position of every line in blocks. Each block holds its starts as 32-bit offsets
 * from its own base position, together with the number of its first line. A line's start is found
 * through a cached block index, and a position's line by binary search over the blocks and then
 * over the offsets. append() extends the end; replace() splices an edit in, moving later blocks
 * only by their bases and renumbering them when the line count changes. check() tests the
 * invariants these keep.
 */
#include "linestarts.h"

#include <algorithm>

LineStarts::LineStarts(Position blockSize, std::shared_ptr<std::pmr::memory_resource> memory)
    : memory_(std::move(memory)), blockSize_(std::max<Position>(blockSize, 1)) {
    blocks_.push_back({0, 0, newStarts()});
    blocks_[0].starts.reserve(std::size_t(blockSize_));
    blocks_[0].starts.push_back(0);
}

// Each block's starts allocate from the shared memory resource, or from new/delete when none was
// given.
LineStarts::Starts LineStarts::newStarts() const {
    return Starts(
        Allocator<std::uint32_t>(memory_ ? memory_.get() : std::pmr::new_delete_resource()));
}

// The new block's base is the given start itself, stored as offset 0, and its first line is the
// current line count.
void LineStarts::appendBlock(Position start) {
    blocks_.push_back({start, count_, newStarts()});
    blocks_.back().starts.reserve(std::size_t(blockSize_));
    blocks_.back().starts.push_back(0);
    ++count_;
}

void LineStarts::append(const Position* starts, Position count) {
    while (count > 0) {
        Block& b = blocks_.back();
        // The room left in the last block bounds n. A block that replace grew past the block size
        // leaves no room, so n ≤ 0 and a new block opens.
        Position n = std::min(count, blockSize_ - Position(b.starts.size()));
        // Ascending: when the last of them is near enough the base, all are.
        while (n > 0 && starts[n - 1] - b.base > kMaxOffset)
            n /= 2;
        // When even the first start lies beyond kMaxOffset of the base, or there is no room, that
        // start opens a new block as its base.
        if (n <= 0) {
            appendBlock(*starts++);
            --count;
            continue;
        }
        const std::size_t old = b.starts.size();
        b.starts.resize(old + std::size_t(n)); // within its capacity, not filled
        std::uint32_t* out = b.starts.data() + old;
        for (Position i = 0; i < n; ++i)
            out[i] = std::uint32_t(starts[i] - b.base);
        starts += n;
        count -= n;
        count_ += n;
    }
}

std::size_t LineStarts::blockOfLine(std::int64_t line) const {
    // The hint is the last block found, so runs of nearby lookups skip the search.
    const std::size_t h = hint_;
    if (h < blocks_.size() && blocks_[h].first <= line &&
        line < blocks_[h].first + Position(blocks_[h].starts.size()))
        return h;
    const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                         [&](const Block& b) { return b.first <= line; });
    return hint_ = std::size_t(it - blocks_.begin()) - 1;
}

Position LineStarts::start(Line line) const {
    // A line past the last one starts at end_.
    if (line.value >= count_)
        return end_;
    const Block& b = blocks_[blockOfLine(line.value)];
    return b.at(std::size_t(line.value - b.first));
}

Line LineStarts::lineOf(Position pos) const {
    const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                         [&](const Block& b) { return b.at(0) <= pos; });
    const Block& b = *(it - 1);
    if (pos - b.base > kMaxOffset) // past every offset the block can hold
        return Line(b.first + std::int64_t(b.starts.size()) - 1);
    const auto s = std::upper_bound(b.starts.begin(), b.starts.end(), std::uint32_t(pos - b.base));
    return Line(b.first + std::int64_t(s - b.starts.begin()) - 1);
}

void LineStarts::replace(Line where, std::int64_t removed, const Position* starts,
                         std::int64_t count, Position delta) {
    const std::int64_t line = where.value;
    // The block of the line before: new starts after a block's last one join that block.
    const std::size_t k = blockOfLine(line - 1);
    Block& b = blocks_[k];
    const std::size_t at = std::size_t(line - b.first);
    const std::size_t size = b.starts.size();
    // kept counts the starts of block k after the removed ones; it is 0 when the removal runs past
    // the block's end.
    const std::size_t kept = size - std::min(size, at + std::size_t(removed));
    const std::size_t newSize = at + std::size_t(count) + kept;
    // Block k is edited in place when the removed starts lie within it, it stays at most twice the
    // block size, and both its last new start and its last kept start (shifted by delta) stay
    // within 32 bits of its base.
    const bool fits = at + std::size_t(removed) <= size && Position(newSize) <= 2 * blockSize_ &&
                      (count == 0 || starts[count - 1] - b.base <= kMaxOffset) &&
                      (kept == 0 || Position(b.starts.back()) + delta <= kMaxOffset);
    if (fits) {
        if (newSize > b.starts.capacity())
            b.starts.reserve(std::size_t(2 * blockSize_)); // the one step that may fail
        b.starts.erase(b.starts.begin() + std::ptrdiff_t(at),
                       b.starts.begin() + std::ptrdiff_t(at) + std::ptrdiff_t(removed));
        b.starts.insert(b.starts.begin() + std::ptrdiff_t(at), std::size_t(count), 0);
        for (std::int64_t i = 0; i < count; ++i)
            b.starts[at + std::size_t(i)] = std::uint32_t(starts[i] - b.base);
        // Only the starts in block k after the edit move by delta. Later blocks keep their offsets
        // and move only their bases, so inserting 5 bytes adds 5 to each later base.
        if (delta != 0)
            for (std::size_t i = at + std::size_t(count); i < newSize; ++i)
                b.starts[i] = std::uint32_t(Position(b.starts[i]) + delta);
        for (std::size_t j = k + 1; j < blocks_.size(); ++j)
            blocks_[j].base += delta;
        end_ += delta;
        // Later blocks' first lines change only when the number of lines does.
        if (count != removed) {
            count_ += count - removed;
            renumberFrom(k + 1);
        }
        return;
    }
    // Otherwise the blocks from k to the one of the last removed start are made anew.
    std::size_t last = k;
    std::size_t from = at + std::size_t(removed); // the first start kept, in block `last`
    // When the removal runs past block k, the block of the last removed line is looked up, and
    // `from` becomes the index of the first kept start within it.
    if (from > size) {
        last = blockOfLine(line + removed - 1);
        from = std::size_t(line + removed - blocks_[last].first);
    }
    const Block& l = blocks_[last];
    // all gathers, as positions, the starts of block k before the edit, then the new starts, then
    // the kept starts of block `last` shifted by delta.
    std::vector<Position> all;
    all.reserve(at + std::size_t(count) + (l.starts.size() - from));
    for (std::size_t i = 0; i < at; ++i)
        all.push_back(b.at(i));
    all.insert(all.end(), starts, starts + count);
    for (std::size_t i = from; i < l.starts.size(); ++i)
        all.push_back(l.at(i) + delta);
    for (std::size_t j = rebuild(k, last, all); j < blocks_.size(); ++j)
        blocks_[j].base += delta;
    end_ += delta;
    count_ += count - removed;
    renumberFrom(k + 1);
}

// Replaces blocks k .. last by blocks of at most the block size, each within 32 bits of its
// base, and returns the index of the first block after them. The new blocks are made before
// any block changes; moving them in cannot fail.
std::size_t LineStarts::rebuild(std::size_t k, std::size_t last,
                                const std::vector<Position>& starts) {
    std::vector<Block> blocks;
    for (const Position s : starts) {
        if (blocks.empty() || Position(blocks.back().starts.size()) >= blockSize_ ||
            s - blocks.back().base > kMaxOffset) {
            // A new block opens when the current one is full or the start lies beyond kMaxOffset
            // of its base; that start becomes the new base.
            blocks.push_back({s, 0, newStarts()});
            blocks.back().starts.reserve(std::size_t(blockSize_));
        }
        blocks.back().starts.push_back(std::uint32_t(s - blocks.back().base));
    }
    // Only the first new block's first line is known here; renumberFrom sets the rest.
    blocks.front().first = blocks_[k].first;
    const std::size_t wanted = blocks_.size() - (last + 1 - k) + blocks.size();
    if (wanted > blocks_.capacity())
        blocks_.reserve(std::max(wanted, 2 * blocks_.capacity()));
    // From here on nothing allocates: the blocks move, and there is room for them.
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(k), blocks_.begin() + std::ptrdiff_t(last) + 1);
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(k), std::make_move_iterator(blocks.begin()),
                   std::make_move_iterator(blocks.end()));
    return k + blocks.size();
}

void LineStarts::renumberFrom(std::size_t k) {
    for (; k < blocks_.size(); ++k) {
        if (k > 0)
            blocks_[k].first = blocks_[k - 1].first + Position(blocks_[k - 1].starts.size());
    }
    // Block indices may have shifted, so the cached hint goes back to 0.
    hint_ = 0;
}

bool LineStarts::check() const {
    if (blocks_.empty() || blocks_[0].first != 0 || blocks_[0].starts.empty() ||
        blocks_[0].at(0) != 0)
        return false;
    Position line = 0;
    Position previous = -1;
    for (const Block& b : blocks_) {
        if (b.first != line || b.starts.empty() || Position(b.starts.size()) > 2 * blockSize_)
            return false;
        for (std::size_t i = 0; i < b.starts.size(); ++i) {
            if (b.at(i) <= previous)
                return false;
            previous = b.at(i);
        }
        line += Position(b.starts.size());
    }
    return line == count_ && previous <= end_;
}
