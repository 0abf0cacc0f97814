// The document's bytes as a piece table: the bytes read from the file stay where the read put
// them (the original buffer, never written again), every inserted byte is appended to one
// add buffer, and the document is the sequence of pieces, each a run of one of the two.
#pragma once

#include "position.h"
#include "partitioning.h"

#include <memory>
#include <string>
#include <string_view>

class PieceTable {
public:
    PieceTable();
    PieceTable(std::unique_ptr<char[]> original, Position size);

    Position length() const { return starts_.end(); }
    char at(Position pos) const {
        const Position i = pieceIndex(pos);
        return source(sources_.valueAt(i))[pos - starts_.positionFromPartition(i)];
    }
    void copy(Position start, Position count, char* out) const;
    // The bytes from `pos` to the end of the piece holding it; valid until the next edit.
    std::string_view chunk(Position pos) const;

    // Whether `p` points into storage that an edit may move (the add buffer).
    bool mayMove(const char* p) const {
        return !add_.empty() && p >= add_.data() && p < add_.data() + add_.size();
    }

    // Both expect a valid range. An insert only needs memory for its bytes and for up to
    // two new pieces; it reserves both first, so a failure leaves the table unchanged.
    void insert(Position pos, std::string_view bytes);
    void erase(Position pos, Position count);

    bool check() const;

private:
    // Pieces name their bytes by a source offset: below kAdd into the original buffer,
    // from kAdd on into the add buffer.
    static constexpr Position kAdd = Position(1) << 62;
    const char* source(Position src) const {
        return src >= kAdd ? add_.data() + (src - kAdd) : original_.get() + src;
    }
    Position pieceLength(Position i) const {
        return starts_.positionFromPartition(i + 1) - starts_.positionFromPartition(i);
    }
    Position pieceIndex(Position pos) const;
    Position split(Position pos);
    void removePiece(Position i);

    std::unique_ptr<char[]> original_;
    Position originalSize_ = 0;
    std::string add_;
    Partitioning starts_;
    GapVector<Position> sources_;
    mutable Position hint_ = 0; // the piece found last: reading runs forward through pieces
};
