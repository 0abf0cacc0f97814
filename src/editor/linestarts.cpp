/*
 * Keeps the start position of every line in blocks, each storing its starts as 32-bit offsets from
 * a base of its own, so that moving later lines means moving block bases rather than every start.
 * Loading fills the blocks through append and appendBlock. start and lineOf map lines and
 * positions by a binary search over blocks and then within one block. shift, insert and remove
 * edit the index, with rebuild cutting a block that has grown too large or reaches too far, and
 * renumberFrom restoring each block's first line. blockOfLine remembers the last block in hint_,
 * which renumberFrom and a split reset to 0.
 */
#include "linestarts.h"

#include <algorithm>

LineStarts::LineStarts(Position blockSize) : blockSize_(std::max<Position>(blockSize, 1)) {
    blocks_.push_back({0, 0, {}});
    blocks_[0].starts.reserve(std::size_t(blockSize_));
    blocks_[0].starts.push_back(0);
}

void LineStarts::appendBlock(Position start) {
    // The new block's base is the start itself, so its first offset is 0, and its first line is
    // count_, the line this start becomes.
    blocks_.push_back({start, count_, {}});
    blocks_.back().starts.reserve(std::size_t(blockSize_));
    blocks_.back().starts.push_back(0);
    ++count_;
}

void LineStarts::append(const Position* starts, Position count) {
    while (count > 0) {
        Block& b = blocks_.back();
        // n is limited first by the room left in the last block, then halved until the last start
        // fits within kMaxOffset of the base: with 10 starts and only the 10th too far, n goes 10,
        // 5.
        Position n = std::min(count, blockSize_ - Position(b.starts.size()));
        // Ascending: when the last of them is near enough the base, all are.
        while (n > 0 && starts[n - 1] - b.base > kMaxOffset)
            n /= 2;
        // Not even the first start fits (block full or too far), so it opens a new block as its
        // base.
        if (n <= 0) {
            appendBlock(*starts++);
            --count;
            continue;
        }
        const std::size_t old = b.starts.size();
        b.starts.resize(old + std::size_t(n));
        std::uint32_t* out = b.starts.data() + old;
        for (Position i = 0; i < n; ++i)
            out[i] = std::uint32_t(starts[i] - b.base);
        starts += n;
        count -= n;
        count_ += n;
    }
}

std::size_t LineStarts::blockOfLine(std::int64_t line) const {
    const std::size_t h = hint_;
    if (h < blocks_.size() && blocks_[h].first <= line &&
        line < blocks_[h].first + Position(blocks_[h].starts.size()))
        return h;
    const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                         [&](const Block& b) { return b.first <= line; });
    return hint_ = std::size_t(it - blocks_.begin()) - 1;
}

Position LineStarts::start(Line line) const {
    if (line.value >= count_)
        return end_;
    const Block& b = blocks_[blockOfLine(line.value)];
    return b.at(std::size_t(line.value - b.first));
}

Line LineStarts::lineOf(Position pos) const {
    const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                         [&](const Block& b) { return b.at(0) <= pos; });
    const Block& b = *(it - 1);
    // Casting to 32 bits would wrap here; every stored offset is at most kMaxOffset, so pos lies
    // past them all.
    if (pos - b.base > kMaxOffset) // past every offset the block can hold
        return Line(b.first + std::int64_t(b.starts.size()) - 1);
    const auto s = std::upper_bound(b.starts.begin(), b.starts.end(), std::uint32_t(pos - b.base));
    return Line(b.first + std::int64_t(s - b.starts.begin()) - 1);
}

void LineStarts::shift(Line after, Position delta) {
    const std::int64_t line = after.value;
    end_ += delta;
    // No line after `after`: only the end moves.
    if (line + 1 >= count_)
        return;
    const std::size_t k = blockOfLine(line + 1);
    Block& b = blocks_[k];
    const std::size_t from = std::size_t(line + 1 - b.first);
    if (from == 0) {
        b.base += delta; // the whole block moves
    } else if (Position(b.starts.back()) + delta > kMaxOffset) {
        // Too far from the base for 32 bits: the moved starts become a block of their own.
        Block tail{b.at(from) + delta, line + 1, {}};
        tail.starts.reserve(b.starts.size() - from);
        for (std::size_t i = from; i < b.starts.size(); ++i)
            tail.starts.push_back(b.starts[i] - b.starts[from]);
        b.starts.resize(from);
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(k) + 1, std::move(tail));
        hint_ = 0;
        // From k + 2: the tail's base already includes delta.
        for (std::size_t j = k + 2; j < blocks_.size(); ++j)
            blocks_[j].base += delta;
        return;
    } else {
        for (auto s = b.starts.begin() + std::ptrdiff_t(from); s != b.starts.end(); ++s)
            *s = std::uint32_t(Position(*s) + delta);
    }
    for (std::size_t j = k + 1; j < blocks_.size(); ++j)
        blocks_[j].base += delta;
}

void LineStarts::insert(Line where, const Position* starts, std::int64_t count) {
    const std::int64_t line = where.value;
    if (count <= 0)
        return;
    // Into the block of the line before, so that appending to a block stays in it.
    const std::size_t k = blockOfLine(line - 1);
    Block& b = blocks_[k];
    const std::size_t at = std::size_t(line - b.first);
    // The fast path keeps a block within twice the block size and every new offset within 32 bits;
    // otherwise the block is rebuilt.
    if (Position(b.starts.size()) + count <= 2 * blockSize_ &&
        starts[count - 1] - b.base <= kMaxOffset) {
        b.starts.insert(b.starts.begin() + std::ptrdiff_t(at), std::size_t(count), 0);
        for (Position i = 0; i < count; ++i)
            b.starts[at + std::size_t(i)] = std::uint32_t(starts[i] - b.base);
    } else {
        std::vector<Position> all;
        all.reserve(b.starts.size() + std::size_t(count));
        for (std::size_t i = 0; i < at; ++i)
            all.push_back(b.at(i));
        all.insert(all.end(), starts, starts + count);
        for (std::size_t i = at; i < b.starts.size(); ++i)
            all.push_back(b.at(i));
        rebuild(k, all);
    }
    count_ += count;
    // Block k keeps its first line; every later block moves by count, including those rebuild
    // added.
    renumberFrom(k + 1);
}

// Replaces block k by blocks of at most the block size, each within 32 bits of its base.
void LineStarts::rebuild(std::size_t k, const std::vector<Position>& starts) {
    std::vector<Block> blocks;
    for (const Position s : starts) {
        // 5000 starts with a block size of 4096 give blocks of 4096 and 904.
        if (blocks.empty() || Position(blocks.back().starts.size()) >= blockSize_ ||
            s - blocks.back().base > kMaxOffset) {
            blocks.push_back({s, 0, {}});
            blocks.back().starts.reserve(std::size_t(blockSize_));
        }
        blocks.back().starts.push_back(std::uint32_t(s - blocks.back().base));
    }
    // The later blocks keep first = 0 here; the caller's renumberFrom sets them.
    blocks.front().first = blocks_[k].first;
    blocks_[k] = std::move(blocks.front());
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(k) + 1,
                   std::make_move_iterator(blocks.begin() + 1),
                   std::make_move_iterator(blocks.end()));
}

void LineStarts::remove(Line at, std::int64_t count) {
    const std::int64_t line = at.value;
    if (count <= 0)
        return;
    const std::size_t first = blockOfLine(line);
    std::size_t k = first;
    std::size_t index = std::size_t(line - blocks_[k].first);
    for (Position left = count; left > 0;) {
        std::vector<std::uint32_t>& s = blocks_[k].starts;
        // A removal may cross blocks: each round takes what is left in the current block from
        // index on.
        const std::size_t n = std::min(std::size_t(left), s.size() - index);
        s.erase(s.begin() + std::ptrdiff_t(index), s.begin() + std::ptrdiff_t(index + n));
        left -= Position(n);
        // After an erase, k already names the next block.
        if (s.empty())
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(k)); // never block 0: it holds line 0
        else
            ++k;
        index = 0;
    }
    count_ -= count;
    // From `first`: the block now at that index may be one that followed an erased block.
    renumberFrom(first);
}

void LineStarts::renumberFrom(std::size_t k) {
    for (; k < blocks_.size(); ++k) {
        if (k > 0)
            blocks_[k].first = blocks_[k - 1].first + Position(blocks_[k - 1].starts.size());
    }
    hint_ = 0;
}

bool LineStarts::check() const {
    if (blocks_.empty() || blocks_[0].first != 0 || blocks_[0].starts.empty() ||
        blocks_[0].at(0) != 0)
        return false;
    Position line = 0;
    Position previous = -1;
    for (const Block& b : blocks_) {
        // insert lets a block grow to twice the block size, so that is the limit checked.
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
