#include "piecetable.h"

#include <algorithm>
#include <cstring>

PieceTable::PieceTable() = default;

PieceTable::PieceTable(std::unique_ptr<char[]> original, Position size)
    : original_(std::move(original)), originalSize_(size) {
    if (size > 0) {
        starts_.insertPartition(1, 0); // body: 0 (the one piece), then the end
        starts_.insertText(0, size);
        sources_.insert(0, 0);
    }
}

Position PieceTable::pieceIndex(Position pos) const {
    const Position n = starts_.partitions();
    Position h = hint_;
    if (h < n && starts_.positionFromPartition(h) <= pos) {
        if (pos < starts_.positionFromPartition(h + 1))
            return h;
        if (h + 1 < n && pos < starts_.positionFromPartition(h + 2))
            return hint_ = h + 1;
    }
    return hint_ = starts_.partitionFromPosition(pos);
}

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

std::string_view PieceTable::chunk(Position pos) const {
    if (pos < 0 || pos >= length())
        return {};
    const Position i = pieceIndex(pos);
    const Position offset = pos - starts_.positionFromPartition(i);
    return {source(sources_.valueAt(i)) + offset, std::size_t(pieceLength(i) - offset)};
}

// Makes `pos` the start of a piece by cutting the piece that holds it in two. Returns the
// index of the piece that starts at `pos` (the piece count when pos is the end).
Position PieceTable::split(Position pos) {
    if (pos >= length())
        return starts_.partitions();
    const Position i = pieceIndex(pos);
    const Position start = starts_.positionFromPartition(i);
    if (start == pos)
        return i;
    starts_.insertPartition(i + 1, pos);
    sources_.insert(i + 1, sources_.valueAt(i) + (pos - start));
    return i + 1;
}

void PieceTable::insert(Position pos, std::string_view bytes) {
    const Position count = Position(bytes.size());
    if (count == 0)
        return;
    const Position addEnd = kAdd + addSize_;
    // Typing: the piece that ends at `pos` was the last thing appended, so it just grows.
    if (pos > 0) {
        const Position i = pieceIndex(pos - 1);
        if (starts_.positionFromPartition(i + 1) == pos &&
            sources_.valueAt(i) + pieceLength(i) == addEnd) {
            append(bytes);
            starts_.insertText(i, count);
            return;
        }
    }
    starts_.reserveExtra(2);
    sources_.reserveExtra(2);
    append(bytes);
    const Position i = split(pos);
    starts_.insertPartition(i, pos);
    sources_.insert(i, addEnd);
    starts_.insertText(i, count);
}

void PieceTable::append(std::string_view bytes) {
    const Position count = Position(bytes.size());
    if (addSize_ + count <= addCapacity_) {
        std::memcpy(add_.get() + addSize_, bytes.data(), bytes.size());
    } else {
        const Position capacity = std::max(addSize_ + count, 2 * addCapacity_);
        auto bigger = std::make_shared_for_overwrite<char[]>(std::size_t(capacity));
        if (addSize_ > 0)
            std::memcpy(bigger.get(), add_.get(), std::size_t(addSize_));
        std::memcpy(bigger.get() + addSize_, bytes.data(), bytes.size());
        add_ = std::move(bigger); // the old buffer goes now, or with the last snapshot of it
        addCapacity_ = capacity;
    }
    addSize_ += count;
}

void PieceTable::removePiece(Position i) {
    starts_.removePartitions(i, 1);
    sources_.erase(i, 1);
}

void PieceTable::erase(Position pos, Position count) {
    if (count <= 0)
        return;
    starts_.reserveExtra(2);
    sources_.reserveExtra(2);
    const Position a = split(pos);
    const Position b = split(pos + count);
    // Bytes at the very end of the add buffer are referred to by no other piece: give the
    // room back, so that typing after a Backspace extends the same piece again. Not while a
    // snapshot shares the buffer: the next insert would write over bytes it still shows.
    const Position last = b - 1;
    if (sources_.valueAt(last) + pieceLength(last) == kAdd + addSize_ && add_.use_count() == 1)
        addSize_ -= pieceLength(last);
    // Merge pieces a..b-1 into piece a, shrink it to nothing, then drop it.
    starts_.removePartitions(a + 1, last - a);
    sources_.erase(a + 1, last - a);
    starts_.insertText(a, -count);
    removePiece(a);
    // The two pieces now side by side may continue each other (an insert was undone).
    if (a > 0 && a < starts_.partitions() &&
        sources_.valueAt(a - 1) + pieceLength(a - 1) == sources_.valueAt(a))
        removePiece(a);
    hint_ = 0;
}

bool PieceTable::check() const {
    if (!starts_.check(false) || sources_.size() != starts_.partitions())
        return false;
    for (Position i = 0; i < starts_.partitions(); ++i) {
        const Position src = sources_.valueAt(i);
        const Position len = pieceLength(i);
        const bool inAdd = src >= kAdd && src - kAdd + len <= addSize_;
        const bool inOriginal = src >= 0 && src + len <= originalSize_;
        if (!inAdd && !inOriginal)
            return false;
    }
    return true;
}
