// The piece table's pieces in document order: for each, where it starts in the document and
// where its bytes are (its source, an offset into the table's buffers).
//
// Kept in blocks of at most a few hundred pieces. A block holds its pieces' starts as offsets
// from its own base, so bytes inserted or removed inside piece i move the pieces after it by
// adding to the rest of i's block and to the bases of the blocks after it; a piece cut in two,
// added or removed moves entries of one block only. Every edit thus costs O(capacity +
// pieces / capacity), nothing is left pending for a later edit to pay, and finding the piece
// of a position is a binary search over the bases and then one inside a block. A session
// that makes 100,000 pieces costs a few hundred additions per keystroke; a loaded file is one
// piece in one block.
//
// A full block is cut in two halves; a block down to a quarter of its capacity is merged
// into a neighbour it fits in, so no two neighbours are both that small and the blocks stay
// O(pieces / capacity). Each block gets its whole capacity when it is made, and reserve()
// sets blocks aside for the cuts to come: an edit that has reserved cannot fail half-way.
// The capacity is a parameter so that tests can make every cut and merge happen.
#pragma once

#include "position.h"

#include <vector>

class PieceList {
public:
    static constexpr Position kCapacity = 256;

    struct Piece {
        Position start;
        Position length;
        Position source;
    };

    // No pieces: the end is 0. The capacity is at least 2.
    explicit PieceList(Position capacity = kCapacity);

    Position count() const { return count_; }
    Position end() const { return end_; }
    // Piece i, 0 <= i < count().
    Piece piece(Position i) const;
    // The piece that holds `pos`, for 0 <= pos < end(); later positions give the last piece.
    Position find(Position pos) const;

    // Makes sure that the next `pieces` calls of cut() and insert() do not allocate.
    void reserve(Position pieces);
    // Lets go of the blocks set aside beyond `keep`, once the edits of a large reserve() are
    // over.
    void release(Position keep);
    // Makes `pos` the start of a piece, cutting the piece that holds it in two (the second
    // half's bytes follow on in the same source). Returns that piece's index, or count() for
    // pos >= end().
    Position cut(Position pos);
    // A piece of `length` > 0 bytes at `source` becomes piece i, starting where piece i
    // started (or at the end for i == count()); the pieces from i on move up by `length`.
    void insert(Position i, Position source, Position length);
    // Piece i grows by `delta` bytes (fewer when negative, but never none), moving the
    // pieces after it.
    void grow(Position i, Position delta);
    // Removes pieces i .. i+n-1 and their bytes: the pieces after them move down.
    void remove(Position i, Position n);
    // Piece i becomes the end of piece i-1, whose source must run on into piece i's bytes.
    void join(Position i);

    // Starts strictly ascending from 0 and below the end, the blocks' sizes, bases and
    // numbering right.
    bool check() const;

private:
    struct Entry {
        Position offset; // the piece's start, from the block's base
        Position source;
    };
    struct Block {
        Position base;  // the start of its first piece
        Position first; // the index of its first piece
        std::vector<Entry> entries;
    };
    struct Place {
        std::size_t block;
        std::size_t entry;
    };

    Place place(Position i) const;
    Position blockEnd(std::size_t k) const;
    bool small(std::size_t k) const;
    std::vector<Entry> takeStorage();
    void recycle(std::vector<Entry>&& storage);
    void insertEntry(Place at, Position start, Position source);
    void moveFrom(Place at, Position delta);
    void eraseEntries(Position i, Position n);
    void renumberFrom(std::size_t k);
    void mergeAround(std::size_t k);

    std::vector<Block> blocks_;
    std::vector<std::vector<Entry>> spare_; // empty blocks' storage, of full capacity
    Position capacity_;
    Position count_ = 0;
    Position end_ = 0;
    mutable std::size_t hint_ = 0; // the block found last: reading runs forward through it
};
