/*
 * Holds the document as pieces over two buffers: the loaded bytes, and an add buffer that only
 * grows at its end and is shared with the snapshots pointing into it. A source from kAdd on means
 * the add buffer at source - kAdd, as sourceOf() and check() use it. Reads go from a position
 * through pieces_.find() to one piece's bytes. Edits append bytes to the add buffer, then cut,
 * insert, grow or remove pieces.
 */
#include "piecetable.h"

#include <algorithm>
#include <cstring>

PieceTable::PieceTable() = default;

PieceTable::PieceTable(std::unique_ptr<char[]> original, Position size)
    : original_(std::move(original)), originalSize_(size) {
    // An empty file has no pieces, since no piece may be empty.
    if (size > 0)
        pieces_.insert(0, 0, size);
}

// The range must lie within the document: each pass copies what is left of one piece.
void PieceTable::copy(Position start, Position count, char* out) const {
    while (count > 0) {
        const std::string_view c = chunk(start);
        const Position n = std::min(count, Position(c.size()));
        std::memcpy(out, c.data(), std::size_t(n));
        out += n;
        start += n;
        count -= n;
    }
}

ByteSnapshot PieceTable::snapshot(Position start, Position count) const {
    if (count <= 0)
        return {};
    auto data = std::make_shared<ByteSnapshot::Data>();
    data->length = count;
    // Pieces of a few bytes each would cost more as runs than as bytes.
    constexpr Position kMinAverageRun = 32;
    bool inOriginal = false, inAdd = false;
    for (Position pos = start, end = start + count; pos < end;) {
        // Gives up the runs once they would average under 32 bytes. For count 1000 this happens at
        // the 32nd run, since 32 × 32 > 1000.
        if (Position(data->runs.size() + 1) * kMinAverageRun > count) {
            data->runs.clear();
            break;
        }
        std::string_view c = chunk(pos);
        c = c.substr(0, std::size_t(std::min(end - pos, Position(c.size()))));
        (mayMove(c.data()) ? inAdd : inOriginal) = true;
        data->runs.push_back(c);
        pos += Position(c.size());
    }
    // Pointing into the buffers keeps them alive whole, so this is done only when the snapshot is
    // at least a quarter of their size. A 100-byte snapshot of a 1 MB file is copied instead.
    const Position held = (inOriginal ? originalSize_ : 0) + (inAdd ? addCapacity_ : 0);
    if (!data->runs.empty() && count * 4 >= held) {
        if (inOriginal)
            data->owners.push_back(original_);
        if (inAdd)
            data->owners.push_back(add_);
    } else {
        data->runs.clear();
        data->own.resize(std::size_t(count));
        copy(start, count, data->own.data());
        data->runs.push_back(data->own);
    }
    return ByteSnapshot(std::move(data));
}

// The bytes from pos to the end of its piece; empty outside the document.
std::string_view PieceTable::chunk(Position pos) const {
    if (pos < 0 || pos >= length())
        return {};
    const PieceList::Piece p = pieces_.piece(pieces_.find(pos));
    const Position offset = pos - p.start;
    return {source(p.source) + offset, std::size_t(p.length - offset)};
}

void PieceTable::insert(Position pos, std::string_view bytes) {
    const Position count = Position(bytes.size());
    if (count == 0)
        return;
    // The source the new bytes will get, taken before append() moves addSize_.
    const Position addEnd = kAdd + addSize_;
    // Typing: the piece that ends at `pos` was the last thing appended, so it just grows.
    if (pos > 0) {
        const Position i = pieces_.find(pos - 1);
        const PieceList::Piece p = pieces_.piece(i);
        if (p.start + p.length == pos && p.source + p.length == addEnd) {
            append(bytes);
            pieces_.grow(i, count);
            return;
        }
    }
    // Whatever may allocate comes before the pieces change; cut() and insert() then allocate
    // nothing.
    pieces_.reserve(2);
    append(bytes);
    pieces_.insert(pieces_.cut(pos), addEnd, count);
}

// A run counts as the add buffer's only when it lies in the buffer's used part and the snapshot
// holds this very buffer among its owners. A result of -1 means its bytes must be copied.
Position PieceTable::sourceOf(const ByteSnapshot& bytes, std::string_view run) const {
    const char* o = original_.get();
    if (o && run.data() >= o && run.data() + run.size() <= o + originalSize_)
        return run.data() - o;
    if (!bytes.d || !add_ || run.data() < add_.get() ||
        run.data() + run.size() > add_.get() + addSize_)
        return -1;
    for (const auto& owner : bytes.d->owners)
        if (owner.get() == add_.get())
            return kAdd + (run.data() - add_.get());
    return -1;
}

PieceTable::Cost PieceTable::heldCost(const ByteSnapshot& bytes) const {
    // Each run may cost a cut and an insert, and only runs outside both buffers add bytes, in the
    // terms reserve() takes. Example: runs of 10 and 40 bytes, the second copied, give 6 pieces
    // and 40 bytes.
    Cost c{2, 0}; // a cut at either end
    for (const std::string_view run : bytes.runs()) {
        c.pieces += 2;
        if (sourceOf(bytes, run) < 0)
            c.bytes += Position(run.size());
    }
    return c;
}

void PieceTable::insertHeld(Position pos, const ByteSnapshot& bytes) {
    for (const std::string_view run : bytes.runs()) {
        const Position source = sourceOf(bytes, run);
        if (source < 0) {
            insert(pos, run);
        } else {
            // Bytes still in a buffer become a piece again without being copied.
            pieces_.insert(pieces_.cut(pos), source, Position(run.size()));
        }
        pos += Position(run.size());
    }
}

void PieceTable::append(std::string_view bytes) {
    const Position count = Position(bytes.size());
    if (addSize_ + count <= addCapacity_) {
        std::memcpy(add_.get() + addSize_, bytes.data(), bytes.size());
    } else {
        // The capacity at least doubles: 60 bytes used of 64, plus 10 new bytes, gives 128.
        const Position capacity = std::max(addSize_ + count, 2 * addCapacity_);
        auto bigger = biggerAdd(capacity);
        std::memcpy(bigger.get() + addSize_, bytes.data(), bytes.size());
        add_ = std::move(bigger); // the old buffer goes now, or with the last snapshot of it
        addCapacity_ = capacity;
    }
    addSize_ += count;
}

std::shared_ptr<char[]> PieceTable::biggerAdd(Position capacity) const {
    // The room past addSize_ is left unset for append() to write.
    auto bigger = std::make_shared_for_overwrite<char[]>(std::size_t(capacity));
    if (addSize_ > 0)
        std::memcpy(bigger.get(), add_.get(), std::size_t(addSize_));
    return bigger;
}

void PieceTable::reserve(Position pieces, Position bytes) {
    pieces_.reserve(pieces);
    if (addSize_ + bytes > addCapacity_) {
        const Position capacity = std::max(addSize_ + bytes, 2 * addCapacity_);
        add_ = biggerAdd(capacity);
        addCapacity_ = capacity;
    }
}

void PieceTable::erase(Position pos, Position count) {
    if (count <= 0)
        return;
    // At most two cuts. a is the first piece of the range and b the first piece after it.
    pieces_.reserve(2);
    const Position a = pieces_.cut(pos);
    const Position b = pieces_.cut(pos + count);
    // Bytes at the very end of the add buffer are referred to by no other piece: give the
    // room back, so that typing after a Backspace extends the same piece again. Not while a
    // snapshot shares the buffer: the next insert would write over bytes it still shows.
    const PieceList::Piece last = pieces_.piece(b - 1);
    if (last.source + last.length == kAdd + addSize_ && add_.use_count() == 1)
        addSize_ -= last.length;
    pieces_.remove(a, b - a);
    // The two pieces now side by side may continue each other (an insert was undone).
    if (a > 0 && a < pieces_.count()) {
        const PieceList::Piece before = pieces_.piece(a - 1);
        if (before.source + before.length == pieces_.piece(a).source)
            pieces_.join(a);
    }
}

bool PieceTable::check() const {
    if (!pieces_.check())
        return false;
    for (Position i = 0; i < pieces_.count(); ++i) {
        const PieceList::Piece p = pieces_.piece(i);
        const bool inAdd = p.source >= kAdd && p.source - kAdd + p.length <= addSize_;
        const bool inOriginal = p.source >= 0 && p.source + p.length <= originalSize_;
        if (!inAdd && !inOriginal)
            return false;
    }
    return true;
}
