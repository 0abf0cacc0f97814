#include "linestarts.h"

#include <algorithm>

LineStarts::LineStarts(Position blockSize) : blockSize_(std::max<Position>(blockSize, 1)) {
    blocks_.push_back({0, 0, {}});
    blocks_[0].starts.reserve(std::size_t(blockSize_));
    blocks_[0].starts.push_back(0);
}

void LineStarts::appendBlock(Position start) {
    blocks_.push_back({start, count_, {}});
    blocks_.back().starts.reserve(std::size_t(blockSize_));
    blocks_.back().starts.push_back(0);
    ++count_;
}

std::size_t LineStarts::blockOfLine(Position line) const {
    const std::size_t h = hint_;
    if (h < blocks_.size() && blocks_[h].first <= line &&
        line < blocks_[h].first + Position(blocks_[h].starts.size()))
        return h;
    const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                         [&](const Block& b) { return b.first <= line; });
    return hint_ = std::size_t(it - blocks_.begin()) - 1;
}

Position LineStarts::start(Position line) const {
    if (line >= count_)
        return end_;
    const Block& b = blocks_[blockOfLine(line)];
    return b.base + b.starts[std::size_t(line - b.first)];
}

Position LineStarts::lineOf(Position pos) const {
    const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(), [&](const Block& b) {
        return b.base + b.starts.front() <= pos;
    });
    const Block& b = *(it - 1);
    const auto s = std::upper_bound(b.starts.begin(), b.starts.end(), pos - b.base);
    return b.first + Position(s - b.starts.begin()) - 1;
}

void LineStarts::shift(Position line, Position delta) {
    end_ += delta;
    if (line + 1 >= count_)
        return;
    const std::size_t k = blockOfLine(line + 1);
    Block& b = blocks_[k];
    for (auto s = b.starts.begin() + (line + 1 - b.first); s != b.starts.end(); ++s)
        *s += delta;
    for (std::size_t j = k + 1; j < blocks_.size(); ++j)
        blocks_[j].base += delta;
}

void LineStarts::insert(Position line, const Position* starts, Position count) {
    if (count <= 0)
        return;
    // Into the block of the line before, so that appending to a block stays in it.
    const std::size_t k = blockOfLine(line - 1);
    Block& b = blocks_[k];
    const auto at = b.starts.begin() + (line - b.first);
    const auto inserted = b.starts.insert(at, starts, starts + count);
    for (auto s = inserted; s != inserted + count; ++s)
        *s -= b.base;
    count_ += count;
    splitIfLarge(k);
    renumberFrom(k + 1);
}

// A block grown past twice the size becomes blocks of the size.
void LineStarts::splitIfLarge(std::size_t k) {
    const Position size = Position(blocks_[k].starts.size());
    if (size <= 2 * blockSize_)
        return;
    std::vector<Block> tail;
    for (Position from = blockSize_; from < size; from += blockSize_) {
        const Block& b = blocks_[k];
        const auto first = b.starts.begin() + from;
        const auto last = b.starts.begin() + std::min(size, from + blockSize_);
        Block piece{b.base + *first, b.first + from, {}};
        piece.starts.reserve(std::size_t(blockSize_));
        for (auto s = first; s != last; ++s)
            piece.starts.push_back(*s - *first);
        tail.push_back(std::move(piece));
    }
    blocks_[k].starts.resize(std::size_t(blockSize_));
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(k) + 1, std::make_move_iterator(tail.begin()),
                   std::make_move_iterator(tail.end()));
}

void LineStarts::remove(Position line, Position count) {
    if (count <= 0)
        return;
    const std::size_t first = blockOfLine(line);
    std::size_t k = first;
    Position index = line - blocks_[k].first;
    for (Position left = count; left > 0;) {
        std::vector<Position>& s = blocks_[k].starts;
        const Position n = std::min(left, Position(s.size()) - index);
        s.erase(s.begin() + index, s.begin() + index + n);
        left -= n;
        if (s.empty())
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(k)); // never block 0: it holds line 0
        else
            ++k;
        index = 0;
    }
    count_ -= count;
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
        blocks_[0].base + blocks_[0].starts[0] != 0)
        return false;
    Position line = 0;
    Position previous = -1;
    for (const Block& b : blocks_) {
        if (b.first != line || b.starts.empty() || Position(b.starts.size()) > 2 * blockSize_)
            return false;
        for (const Position s : b.starts) {
            if (b.base + s <= previous)
                return false;
            previous = b.base + s;
        }
        line += Position(b.starts.size());
    }
    return line == count_ && previous <= end_;
}
