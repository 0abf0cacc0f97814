// The containers under the piece table.
//
// GapVector: an array with a gap at the last edit, so that edits near each other cost
// amortised O(1). Its elements are trivially copyable, kept in malloc'd storage that grows
// with realloc.
//
// Partitioning: a range [0, end) cut into consecutive parts (the pieces), kept as the
// ascending list of part starts followed by the end. An edit shifts every start after it;
// instead of doing that at once, the shift is kept pending as a "step": starts after
// `stepPartition_` are stored stale by `stepLength_`. The next edit nearby only moves the
// step over the few entries between the two places, so typing costs O(1) and finding the
// part of a position stays a binary search.
#pragma once

#include "position.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T> class GapVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GapVector() = default;
    ~GapVector() { std::free(body_); }
    GapVector(GapVector&& o) noexcept { swap(o); }
    GapVector& operator=(GapVector&& o) noexcept {
        GapVector tmp(std::move(o));
        swap(tmp);
        return *this;
    }
    GapVector(const GapVector&) = delete;
    GapVector& operator=(const GapVector&) = delete;

    Position size() const { return size_; }
    T valueAt(Position i) const { return i < part1_ ? body_[i] : body_[i + gap_]; }

    // Makes sure that `count` more elements fit without allocating, so that an edit made of
    // several inserts cannot fail half-way.
    void reserveExtra(Position count) {
        if (gap_ < count)
            grow(count);
    }

    void insert(Position i, T v) { insert(i, &v, 1); }
    void insert(Position i, const T* values, Position count) {
        if (count <= 0)
            return;
        reserveExtra(count);
        moveGapTo(i);
        std::memcpy(body_ + part1_, values, std::size_t(count) * sizeof(T));
        part1_ += count;
        gap_ -= count;
        size_ += count;
    }
    void erase(Position i, Position count) {
        if (count <= 0)
            return;
        if (i == 0 && count == size_) {
            part1_ = 0;
            gap_ = capacity_;
            size_ = 0;
            return;
        }
        moveGapTo(i);
        gap_ += count;
        size_ -= count;
    }

    // Adds `delta` to the elements [start, end).
    void rangeAddDelta(Position start, Position end, T delta) {
        Position i = start;
        const Position end1 = std::min(end, part1_);
        for (; i < end1; ++i)
            body_[i] += delta;
        T* part2 = body_ + gap_;
        for (; i < end; ++i)
            part2[i] += delta;
    }

private:
    void swap(GapVector& o) noexcept {
        std::swap(body_, o.body_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
        std::swap(part1_, o.part1_);
        std::swap(gap_, o.gap_);
    }
    void moveGapTo(Position i) {
        if (i < part1_)
            std::memmove(body_ + i + gap_, body_ + i, std::size_t(part1_ - i) * sizeof(T));
        else if (i > part1_)
            std::memmove(body_ + part1_, body_ + part1_ + gap_,
                         std::size_t(i - part1_) * sizeof(T));
        part1_ = i;
    }
    void grow(Position count) {
        const Position wanted = std::max(size_ + count, capacity_ + capacity_ / 2 + 16);
        if (std::size_t(wanted) > std::size_t(PTRDIFF_MAX) / sizeof(T))
            throw std::bad_alloc();
        T* body = static_cast<T*>(std::realloc(body_, std::size_t(wanted) * sizeof(T)));
        if (!body)
            throw std::bad_alloc();
        body_ = body;
        // The part after the gap goes to the new end; the gap takes all the new room.
        const Position part2 = size_ - part1_;
        std::memmove(body_ + wanted - part2, body_ + part1_ + gap_, std::size_t(part2) * sizeof(T));
        capacity_ = wanted;
        gap_ = capacity_ - size_;
    }

    T* body_ = nullptr;
    Position size_ = 0;
    Position capacity_ = 0;
    Position part1_ = 0; // elements before the gap
    Position gap_ = 0;   // length of the gap
};

class Partitioning {
public:
    // No parts yet: the end is 0.
    Partitioning() { body_.insert(0, 0); }

    Position partitions() const { return body_.size() - 1; }
    Position end() const { return positionFromPartition(partitions()); }

    // The start of part `p`; p == partitions() gives the end.
    Position positionFromPartition(Position p) const {
        Position pos = body_.valueAt(p);
        if (p > stepPartition_)
            pos += stepLength_;
        return pos;
    }

    // The last part whose start is <= pos (positions past the end give the last part).
    Position partitionFromPosition(Position pos) const {
        if (body_.size() <= 1)
            return 0;
        if (pos >= positionFromPartition(partitions()))
            return partitions() - 1;
        Position lower = 0;
        Position upper = partitions();
        while (lower < upper) {
            const Position middle = (upper + lower + 1) / 2;
            if (pos < positionFromPartition(middle))
                upper = middle - 1;
            else
                lower = middle;
        }
        return lower;
    }

    void reserveExtra(Position count) { body_.reserveExtra(count); }

    // Inserts starts at index p, so that they become parts p, p+1, ... They are true positions.
    void insertPartitions(Position p, const Position* positions, Position count) {
        if (count <= 0)
            return;
        if (stepPartition_ < p)
            applyStep(p);
        body_.insert(p, positions, count);
        stepPartition_ += count;
    }
    void insertPartition(Position p, Position pos) { insertPartitions(p, &pos, 1); }

    // Removes the starts p .. p+count-1; the part before them takes their room.
    void removePartitions(Position p, Position count) {
        if (count <= 0)
            return;
        if (p + count > stepPartition_)
            applyStep(p + count);
        body_.erase(p, count);
        stepPartition_ -= count;
    }

    // Shifts the starts of every part after `p`, and the end, by `delta`.
    void insertText(Position p, Position delta) {
        if (stepLength_ != 0) {
            if (p >= stepPartition_) {
                applyStep(p);
                stepLength_ += delta;
            } else if (p >= stepPartition_ - body_.size() / 10) {
                backStep(p);
                stepLength_ += delta;
            } else {
                applyStep(partitions());
                stepPartition_ = p;
                stepLength_ = delta;
            }
        } else {
            stepPartition_ = p;
            stepLength_ = delta;
        }
    }

    // Starts strictly ascending from 0; the last part may be empty only when allowed.
    bool check(bool lastMayBeEmpty) const {
        if (body_.size() < 1 || stepPartition_ < 0 || stepPartition_ > partitions())
            return false;
        if (positionFromPartition(0) != 0)
            return false;
        for (Position p = 0; p < partitions(); ++p) {
            const Position a = positionFromPartition(p);
            const Position b = positionFromPartition(p + 1);
            if (a > b || (a == b && !(lastMayBeEmpty && p + 1 == partitions())))
                return false;
        }
        return true;
    }

private:
    // Brings the stale starts up to and including `upTo` up to date.
    void applyStep(Position upTo) {
        if (stepLength_ != 0)
            body_.rangeAddDelta(stepPartition_ + 1, upTo + 1, stepLength_);
        stepPartition_ = upTo;
        if (stepPartition_ >= partitions()) {
            stepPartition_ = partitions();
            stepLength_ = 0;
        }
    }
    // Moves the step back to `downTo`, making the starts after it stale again.
    void backStep(Position downTo) {
        if (stepLength_ != 0)
            body_.rangeAddDelta(downTo + 1, stepPartition_ + 1, -stepLength_);
        stepPartition_ = downTo;
    }

    GapVector<Position> body_;
    Position stepPartition_ = 0; // starts after this one are stale by stepLength_
    Position stepLength_ = 0;
};
