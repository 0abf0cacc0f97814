// The document's bytes as a piece table: the bytes read from the file stay where the read put
// them (the original buffer, never written again), every inserted byte is appended to one
// add buffer, and the document is the sequence of pieces, each a run of one of the two.
//
// Both buffers are shared with the snapshots taken of them, so a snapshot needs no copy.
// That holds because no byte a piece has ever named is written again while a snapshot may
// see it: the original buffer is never written, the add buffer only grows at its end (into a
// new buffer when it is full; the old one lives on while a snapshot holds it), and the one
// place that takes room back, an erase of the add buffer's last bytes, does so only while no
// snapshot shares the buffer.
#pragma once

#include "bytesnapshot.h"
#include "piecelist.h"
#include "position.h"

#include <cstdint>
#include <memory>
#include <string_view>

class PieceTable {
public:
    PieceTable();
    PieceTable(std::unique_ptr<char[]> original, Position size);

    Position length() const { return pieces_.end(); }
    char at(Position pos) const {
        const PieceList::Piece p = pieces_.piece(pieces_.find(pos));
        return source(p.source)[pos - p.start];
    }
    void copy(Position start, Position count, char* out) const;
    // The bytes from `pos` to the end of the piece holding it; valid until the next edit.
    std::string_view chunk(Position pos) const;

    // Where `p` (a byte of a chunk) lies in the original buffer, or -1 when it lies elsewhere.
    Position originalOffset(const char* p) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(original_.get());
        return originalSize_ > 0 && at >= begin && at - begin < std::uintptr_t(originalSize_)
                   ? Position(at - begin)
                   : -1;
    }
    // Whether `p` points into storage that an edit may move (the add buffer).
    bool mayMove(const char* p) const {
        return addSize_ > 0 && p >= add_.get() && p < add_.get() + addSize_;
    }
    // The `count` bytes from `start` on (a valid range), frozen. They are copied instead when
    // they are less than a quarter of the buffers they lie in (which the snapshot would keep
    // alive after the document has gone), or pieces of 32 bytes or less on average, so that
    // a snapshot never holds much more memory than a copy of its bytes.
    ByteSnapshot snapshot(Position start, Position count) const;

    // Both expect a valid range. An insert only needs memory for its bytes and for up to
    // two new pieces; it reserves both first, so a failure leaves the table unchanged.
    void insert(Position pos, std::string_view bytes);
    void erase(Position pos, Position count);
    // Inserts the bytes of a snapshot this table took (an erase kept for undo) without
    // copying what still lies where the snapshot saw it: runs in the original buffer, or in
    // the add buffer when the snapshot holds the current one (which then gives no room
    // back), become pieces again; other runs are appended like any insert. What that needs
    // is heldCost(): reserve it first and the insert cannot fail.
    void insertHeld(Position pos, const ByteSnapshot& bytes);
    struct Cost {
        Position pieces = 0;
        Position bytes = 0;
    };
    Cost heldCost(const ByteSnapshot& bytes) const;
    // Room for edits that together add at most `pieces` pieces (an insert or an erase adds
    // up to two) and `bytes` bytes: until they are made, insert and erase allocate nothing
    // and so cannot fail.
    void reserve(Position pieces, Position bytes);
    // Gives back what a reserve() for many pieces set aside, keeping what one edit needs.
    void release() { pieces_.release(4); }

    bool check() const;

private:
    // Pieces name their bytes by a source offset: below kAdd into the original buffer,
    // from kAdd on into the add buffer.
    static constexpr Position kAdd = Position(1) << 62;
    const char* source(Position src) const {
        return src >= kAdd ? add_.get() + (src - kAdd) : original_.get() + src;
    }
    // Where a run of a snapshot lies in this table's buffers now (a source offset), or -1
    // when its bytes must be copied.
    Position sourceOf(const ByteSnapshot& bytes, std::string_view run) const;
    // Appends to the add buffer, moving it to a bigger one when it is full.
    void append(std::string_view bytes);
    // A new add buffer of `capacity` bytes that starts with the bytes of this one.
    std::shared_ptr<char[]> biggerAdd(Position capacity) const;

    std::shared_ptr<const char[]> original_;
    Position originalSize_ = 0;
    std::shared_ptr<char[]> add_;
    Position addSize_ = 0;
    Position addCapacity_ = 0;
    PieceList pieces_;
};
