/*
 * Keeps the pieces in blocks whose entries hold starts relative to the block's base, with `first`
 * numbering each block's first piece. place() finds a piece by index and find() finds one by
 * position, each by a binary search over the blocks that is skipped while the cached hint_ block
 * still matches. Edits go through insertEntry(), moveFrom() and eraseEntries(), and renumberFrom()
 * then refreshes the numbering of the blocks after the change.
 */
#include "piecelist.h"

#include <algorithm>

// Below 2, a full block could not be cut into two non-empty halves.
PieceList::PieceList(Position capacity) : capacity_(std::max<Position>(capacity, 2)) {}

// Needs at least one block. Block 0 holds piece 0, so the search starts at blocks_[1], and the
// block before the first one starting past i holds i. An i at or past count() lands in the last
// block, with an entry index past its last entry.
PieceList::Place PieceList::place(Position i) const {
    std::size_t k = hint_;
    if (k >= blocks_.size() || i < blocks_[k].first ||
        i >= blocks_[k].first + Position(blocks_[k].entries.size())) {
        const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                             [&](const Block& b) { return b.first <= i; });
        k = hint_ = std::size_t(it - blocks_.begin()) - 1;
    }
    return {k, std::size_t(i - blocks_[k].first)};
}

Position PieceList::blockEnd(std::size_t k) const {
    return k + 1 < blocks_.size() ? blocks_[k + 1].base : end_;
}

// A quarter full or less: with capacity 256, that is 64 entries or fewer.
bool PieceList::small(std::size_t k) const {
    return 4 * Position(blocks_[k].entries.size()) <= capacity_;
}

// A piece's length is not stored: it is the next start, in this block or the next, minus its own.
PieceList::Piece PieceList::piece(Position i) const {
    const Place at = place(i);
    const Block& b = blocks_[at.block];
    const Entry& e = b.entries[at.entry];
    const Position start = b.base + e.offset;
    const Position next = at.entry + 1 < b.entries.size() ? b.base + b.entries[at.entry + 1].offset
                                                          : blockEnd(at.block);
    return {start, next - start, e.source};
}

// Block 0's base is 0, so the search never leaves the blocks. Within the block, it counts the
// entries starting at or before pos. Example: first 10, base 100 and offsets 0, 5, 9 give, for pos
// 107, the iterator at entry 2, so the piece is 10 + 2 - 1 = 11.
Position PieceList::find(Position pos) const {
    if (blocks_.empty())
        return 0;
    std::size_t k = hint_;
    if (k >= blocks_.size() || pos < blocks_[k].base ||
        (k + 1 < blocks_.size() && pos >= blocks_[k + 1].base)) {
        const auto it = std::partition_point(blocks_.begin() + 1, blocks_.end(),
                                             [&](const Block& b) { return b.base <= pos; });
        k = hint_ = std::size_t(it - blocks_.begin()) - 1;
    }
    const Block& b = blocks_[k];
    const auto e = std::partition_point(b.entries.begin() + 1, b.entries.end(),
                                        [&](const Entry& x) { return b.base + x.offset <= pos; });
    return b.first + Position(e - b.entries.begin()) - 1;
}

// Only when no spare is left does this allocate, and then for the full capacity, so a block never
// reallocates as it fills.
std::vector<PieceList::Entry> PieceList::takeStorage() {
    if (!spare_.empty()) {
        std::vector<Entry> storage = std::move(spare_.back());
        spare_.pop_back();
        return storage;
    }
    std::vector<Entry> storage;
    storage.reserve(std::size_t(capacity_));
    return storage;
}

// Keeps the storage of a block that went away for the next cut, when there is room for it
// without allocating (reserve() made that room).
void PieceList::recycle(std::vector<Entry>&& storage) {
    storage.clear();
    if (spare_.size() < spare_.capacity())
        spare_.push_back(std::move(storage));
}

// blocks_ also gets room for n more blocks, since each cut inserts one; with n spare arrays ready,
// n cuts allocate nothing.
void PieceList::reserve(Position pieces) {
    const std::size_t n = std::size_t(std::max<Position>(pieces, 0));
    blocks_.reserve(blocks_.size() + n);
    spare_.reserve(n);
    while (spare_.size() < n) {
        std::vector<Entry> storage;
        storage.reserve(std::size_t(capacity_));
        spare_.push_back(std::move(storage));
    }
}

void PieceList::release(Position keep) {
    if (Position(spare_.size()) > keep)
        spare_.erase(spare_.begin() + std::ptrdiff_t(keep), spare_.end());
}

// Puts an entry at `at` (at.entry may be the block's size). A full block is cut in two first;
// the new block is the only allocation, and it is made before anything changes.
void PieceList::insertEntry(Place at, Position start, Position source) {
    if (Position(blocks_[at.block].entries.size()) == capacity_) {
        const std::size_t k = at.block;
        // The new block goes in before any reference into blocks_ is taken, as the insert may
        // reallocate. Example with capacity 4: offsets 0, 3, 7, 12 give half 2 and cut 7. The
        // upper block gets base + 7 and offsets 0, 5. An at.entry of 3 becomes entry 1 of the
        // upper block, while 2 stays at the lower block's end.
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(k) + 1, Block{0, 0, takeStorage()});
        Block& lower = blocks_[k];
        Block& upper = blocks_[k + 1];
        const std::size_t half = lower.entries.size() / 2;
        const Position cut = lower.entries[half].offset;
        upper.base = lower.base + cut;
        upper.first = lower.first + Position(half);
        for (std::size_t j = half; j < lower.entries.size(); ++j)
            upper.entries.push_back({lower.entries[j].offset - cut, lower.entries[j].source});
        lower.entries.resize(half);
        if (at.entry > half)
            at = {k + 1, at.entry - half};
    }
    Block& b = blocks_[at.block];
    b.entries.insert(b.entries.begin() + std::ptrdiff_t(at.entry), {start - b.base, source});
    ++count_;
    renumberFrom(at.block + 1);
}

// Moves the starts from the entry `at` on, and the end, by `delta`.
void PieceList::moveFrom(Place at, Position delta) {
    Block& b = blocks_[at.block];
    // Moving the base moves the whole block and keeps its first offset at 0. An at.entry equal to
    // the block's size moves only the later blocks and the end.
    if (at.entry == 0) {
        b.base += delta;
    } else {
        for (std::size_t j = at.entry; j < b.entries.size(); ++j)
            b.entries[j].offset += delta;
    }
    for (std::size_t k = at.block + 1; k < blocks_.size(); ++k)
        blocks_[k].base += delta;
    end_ += delta;
}

// Example: a piece starting at 100 with source 500, cut at 130, gives a new piece at 130 with
// source 530. The first half shrinks by itself, since its length is the gap to the next start.
Position PieceList::cut(Position pos) {
    if (pos >= end_)
        return count_;
    const Position i = find(pos);
    const Place at = place(i);
    const Block& b = blocks_[at.block];
    const Entry e = b.entries[at.entry];
    const Position start = b.base + e.offset;
    if (start == pos)
        return i;
    insertEntry({at.block, at.entry + 1}, pos, e.source + (pos - start));
    return i + 1;
}

// The new entry first takes the old piece i's start, or the end when i == count(). Moving
// everything after it up by `length` then gives it its length and puts the old piece i behind it.
void PieceList::insert(Position i, Position source, Position length) {
    if (blocks_.empty())
        blocks_.push_back(Block{0, 0, takeStorage()});
    Place at{blocks_.size() - 1, blocks_.back().entries.size()};
    Position start = end_;
    if (i < count_) {
        at = place(i);
        start = blocks_[at.block].base + blocks_[at.block].entries[at.entry].offset;
    }
    insertEntry(at, start, source);
    // Where it went, and so where the pieces after it begin: a cut may have moved it.
    at = place(i);
    moveFrom({at.block, at.entry + 1}, length);
}

void PieceList::grow(Position i, Position delta) {
    const Place at = place(i);
    moveFrom({at.block, at.entry + 1}, delta);
}

void PieceList::remove(Position i, Position n) {
    if (n <= 0)
        return;
    const Position from = piece(i).start;
    // Piece i+n is moved down to piece i's start, so eraseEntries() only has to drop entries; when
    // nothing follows, the end becomes that start.
    if (i + n < count_) {
        const Place after = place(i + n);
        const Block& b = blocks_[after.block];
        moveFrom(after, from - (b.base + b.entries[after.entry].offset));
    } else {
        end_ = from;
    }
    eraseEntries(i, n);
}

void PieceList::join(Position i) {
    eraseEntries(i, 1);
}

// Drops the entries of pieces i .. i+n-1 without moving any start: the piece before them
// takes their room. Blocks left empty go, a block that lost its first entry takes the next
// one's start as its base, and small blocks around are merged.
void PieceList::eraseEntries(Position i, Position n) {
    const Place at = place(i);
    const std::size_t first = at.block;
    std::size_t k = first;
    std::size_t j = at.entry;
    // Each pass erases up to the end of one block and carries the rest to entry 0 of the next. An
    // emptied block is erased, which leaves the next one at index k.
    for (Position left = n; left > 0;) {
        Block& b = blocks_[k];
        const std::size_t m = std::min(std::size_t(left), b.entries.size() - j);
        b.entries.erase(b.entries.begin() + std::ptrdiff_t(j),
                        b.entries.begin() + std::ptrdiff_t(j + m));
        left -= Position(m);
        if (b.entries.empty()) {
            recycle(std::move(b.entries));
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(k));
        } else {
            // Rebasing keeps the first offset at 0: offsets 0, 4, 9 with the first erased become
            // base + 4 and offsets 0, 5.
            if (j == 0) {
                const Position shift = b.entries[0].offset;
                b.base += shift;
                for (Entry& e : b.entries)
                    e.offset -= shift;
            }
            ++k;
        }
        j = 0;
    }
    count_ -= n;
    renumberFrom(first);
    if (!blocks_.empty())
        mergeAround(std::min(first, blocks_.size() - 1));
    hint_ = 0;
}

// Merges neighbours of which one is at a quarter or less, where they fit in one block, in
// the few blocks around k that an erase may have shrunk.
void PieceList::mergeAround(std::size_t k) {
    // Tries the pairs from k-1 while j stays within k+1. After a merge, j stays put, so the merged
    // block is tried against its new neighbour.
    std::size_t j = k > 0 ? k - 1 : 0;
    while (j + 1 < blocks_.size() && j <= k + 1) {
        Block& a = blocks_[j];
        Block& b = blocks_[j + 1];
        if ((small(j) || small(j + 1)) &&
            Position(a.entries.size() + b.entries.size()) <= capacity_) {
            const Position shift = b.base - a.base;
            for (const Entry& e : b.entries)
                a.entries.push_back({e.offset + shift, e.source});
            recycle(std::move(b.entries));
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(j) + 1);
        } else {
            ++j;
        }
    }
}

void PieceList::renumberFrom(std::size_t k) {
    if (k == 0 && !blocks_.empty()) {
        blocks_[0].first = 0;
        k = 1;
    }
    for (; k < blocks_.size(); ++k)
        blocks_[k].first = blocks_[k - 1].first + Position(blocks_[k - 1].entries.size());
}

// Besides the starts' order, it checks that each block has 1 to capacity entries, keeps its full
// capacity reserved, starts at offset 0 and is numbered in sequence.
bool PieceList::check() const {
    if (blocks_.empty())
        return count_ == 0 && end_ == 0;
    Position index = 0;
    Position last = -1;
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        const Block& b = blocks_[k];
        const Position size = Position(b.entries.size());
        if (size < 1 || size > capacity_ || Position(b.entries.capacity()) < capacity_ ||
            b.first != index || b.entries[0].offset != 0 || (k > 0 && small(k) && small(k - 1)))
            return false;
        for (const Entry& e : b.entries) {
            if (b.base + e.offset <= last)
                return false;
            last = b.base + e.offset;
        }
        index += size;
    }
    return blocks_[0].base == 0 && index == count_ && last < end_;
}
