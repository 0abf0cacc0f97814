// The picture of a document as the art view shows it, kept up to date across edits without
// reading the whole document again: the interpreter's state is kept at checkpoints, each with
// a hash of the bytes since the one before, and after a change the reading starts again from
// the last checkpoint whose bytes are all unchanged.
//
// Cost: sync() hashes the document up to the first changed byte (or up to the end of what was
// read when nothing changed); advance() then reads from the checkpoint before that byte to the
// end. Memory: a checkpoint holds the screen's row table and shares its rows with the live
// screen until one of them is written; what the checkpoints hold alone is counted, and once it
// passes Limits::checkpointBytes no more checkpoints are made in that reading (edits after
// that point read from the last one). Checkpoints are at least `spacing` bytes apart and at
// most kMaxCheckpoints are made, so a huge document gets them further apart.
#pragma once

#include "ansi.h"
#include "document.h"
#include "sauce.h"

#include <optional>
#include <vector>

namespace ansi {

struct CellPosition {
    int row = 0;
    int column = 0;
    bool operator==(const CellPosition&) const = default;
};

// The SAUCE record at the end of a document, read from its last few kilobytes.
std::optional<sauce::Record> sauceOf(const Document& document);

class Picture {
public:
    struct Limits {
        Position spacing = 32 * 1024;
        std::int64_t checkpointBytes = std::int64_t(64) << 20;
    };
    static constexpr int kMaxCheckpoints = 256;

    Picture();
    explicit Picture(Limits limits);

    // Compares what was read with `document` and sets the reading back to the last checkpoint
    // before the first difference (or to the start when the SAUCE record now asks for another
    // screen). Returns the offset the reading goes on from.
    Position sync(const Document& document);
    // Reads on, at most `maxBytes` bytes of the document; true when the picture is complete.
    // The document must be the one given to the last sync().
    bool advance(const Document& document, Position maxBytes = Position(1) << 62);
    // sync() and advance() to the end.
    void update(const Document& document);
    bool complete() const { return complete_; }

    const Screen& screen() const { return live_.screen(); }
    const Options& options() const { return live_.options(); }
    const std::optional<sauce::Record>& sauceRecord() const { return sauce_; }
    int checkpointCount() const { return int(checkpoints_.size()); }
    // Where the reading stands: the next byte it reads.
    Position position() const { return position_; }

    // The cell the byte at `offset` drew and that still shows it; nothing when there is none
    // or the reading has not come that far. Costs a reading from the checkpoint before it.
    std::optional<CellPosition> cellOf(const Document& document, Position offset) const;
    // The row the cursor is on when the byte at `offset` is read (clamped to the picture's
    // rows): where the bytes from `offset` on draw. Nothing when the reading has not come that
    // far, or the picture has no rows.
    std::optional<int> rowAt(const Document& document, Position offset) const;

private:
    struct Checkpoint {
        Position offset = 0;
        std::uint64_t hash = 0; // of the bytes from the checkpoint before up to this one
        std::int64_t cost = 0;  // bytes this checkpoint holds alone (its row table, the rows
                                // written after it)
        Interpreter state;
    };
    void restart(const Options& options);
    // The interpreter as it stands just before the byte at `offset`, read again from the
    // checkpoint before it.
    std::optional<Interpreter> stateBefore(const Document& document, Position offset) const;
    void dropAfter(std::size_t keep);

    Limits limits_;
    std::optional<sauce::Record> sauce_;
    std::vector<Checkpoint> checkpoints_; // the first is the start
    std::int64_t checkpointCost_ = 0;
    bool noMoreCheckpoints_ = false;
    Interpreter live_;
    Position position_ = 0; // the next byte to read
    Position dataEnd_ = 0;  // where the picture's bytes end (the SAUCE block or the end)
    Position spacing_ = 0;
    std::uint64_t hash_ = 0; // of the bytes from the last checkpoint up to position_
    bool complete_ = false;
};

} // namespace ansi
