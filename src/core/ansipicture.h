// The picture of a document as the art view shows it, kept up to date across edits without
// reading the whole document again: the interpreter's state is kept at checkpoints, and the
// picture keeps a snapshot of the bytes it read (it shares the document's buffers).
//
// After a change, the reading starts again from the last checkpoint before the first changed
// byte, and it meets the old reading again: at each old checkpoint past the change whose bytes
// from there on are unchanged (only moved by the change's length), the new reading's state
// is compared with the old one's; once they are the same (cursor, attributes, parser, and the
// screen's height, which bounds an erase), the old reading's work from there is still right.
// The reading stops there: the cells the old reading drew or erased after that checkpoint keep
// their content, every other cell takes what the new reading has drawn up to it.
//
// Cost: sync() compares the document with the snapshot piece by piece (pieces shared with the
// snapshot are not read) up to where the reading stands; advance() then reads from the
// checkpoint before the first change to the first old checkpoint where the readings meet (or
// to the end when they do not), and the meeting goes once over the rows. Memory: a checkpoint
// holds a copy of the screen, which shares the rows and the blocks of the row table with the
// live screen until one of them is written; what the checkpoints hold alone is counted, and once it
// passes Limits::checkpointBytes no more checkpoints are made in that reading (edits after that
// point read from the last one). Checkpoints are at least `spacing` bytes apart and at most
// kMaxCheckpoints are made, so a huge document gets them further apart.
#pragma once

#include "ansi.h"
#include "bytesnapshot.h"
#include "document.h"
#include "sauce.h"
#include "slabpool.h"

#include <memory>
#include <memory_resource>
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
    // The screens' rows come from a pool of the picture's own, which takes its memory from
    // `memory` (the default resource when null; it must outlive the picture). The pool is
    // emptied when the reading starts over from the start: a copy of screen() must not be
    // kept past the next sync().
    explicit Picture(Limits limits, std::pmr::memory_resource* memory = nullptr);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Compares what was read with `document` and sets the reading back to the last checkpoint
    // before the first difference (or to the start when the SAUCE record now asks for another
    // screen). Returns the offset the reading goes on from.
    Position sync(const Document& document);
    // Lets go of the snapshot of the bytes read (and with it the document's buffers it
    // holds): the next sync() reads from the start.
    void forgetBytes();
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
    // How many bytes advance() has read since the last sync().
    Position bytesReadSinceSync() const { return readSinceSync_; }

    // The cell the byte at `offset` drew and that still shows it; nothing when there is none
    // or the reading has not come that far. Costs a reading from the checkpoint before it.
    std::optional<CellPosition> cellOf(const Document& document, Position offset) const;
    // The row the cursor is on when the byte at `offset` is read (clamped to the picture's
    // rows): where the bytes from `offset` on draw. Nothing when the reading has not come that
    // far, or the picture has no rows.
    std::optional<int> rowAt(const Document& document, Position offset) const;

private:
    // What a checkpoint's screen still lacks after the readings met before it: its cells from
    // before byte `from` (its own offsets) are `base`'s, the others move by `shift`.
    struct Pending {
        std::shared_ptr<const Screen> base;
        Position from = 0;
        Position shift = 0;
    };
    struct Checkpoint {
        Position offset = 0;
        std::int64_t cost = 0; // bytes this checkpoint holds alone (its row table, the rows
                               // and table blocks written after it)
        Interpreter state;
        std::optional<Pending> pending; // its state is right, its screen needs this
    };
    // The reading before a change, kept while the new one may still meet it.
    struct OldReading {
        std::vector<Checkpoint> checkpoints; // past the change, offsets before it
        std::size_t next = 0;                // the next one to meet at
        Interpreter live;
        Position position = 0;
        Position shift = 0; // the change's length change
        bool noMoreCheckpoints = false;
    };
    void restart(const Options& options);
    // The interpreter as it stands just before the byte at `offset`, read again from the
    // checkpoint before it (its screen is not brought up to date).
    std::optional<Interpreter> stateBefore(const Document& document, Position offset) const;
    void resumeFrom(std::size_t checkpoint);
    // A checkpoint at the current position, unless the limits say no more.
    void addCheckpoint();
    // Drops checkpoints closer to the one before than the spacing.
    void thin();
    // True when the reading met the old one at the current position and took its work over.
    bool meetOldReading();
    static void settle(Checkpoint& checkpoint);

    Limits limits_;
    std::unique_ptr<SlabPool> memory_;
    std::optional<sauce::Record> sauce_;
    ByteSnapshot read_; // the document as it was at the last sync()
    bool haveRead_ = false;
    std::vector<Checkpoint> checkpoints_; // the first is the start
    std::int64_t checkpointCost_ = 0;
    bool noMoreCheckpoints_ = false;
    std::optional<OldReading> old_;
    Interpreter live_;
    Position position_ = 0; // the next byte to read
    Position dataEnd_ = 0;  // where the picture's bytes end (the SAUCE block or the end)
    Position spacing_ = 0;
    Position readSinceSync_ = 0;
    bool complete_ = false;
};

} // namespace ansi
