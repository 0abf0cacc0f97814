// The undo history: every insert and erase as one action in parallel arrays (flags, position,
// length, where its bytes are), and one string holding the bytes of all actions in order;
// but a long erase holds a snapshot of its bytes instead (see recordLongErase).
// Actions are grouped into steps; undo and redo move over whole steps. A run of typing, of
// Backspace or of Delete grows the last action instead of adding one, so the history's size
// follows the bytes edited, never the size of the document.
#pragma once

#include "bytesnapshot.h"
#include "position.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class UndoHistory {
public:
    struct Action {
        bool insert; // else an erase
        bool startsStep;
        bool reversed; // stored backwards: bytes() needs a scratch string of its length
        bool held;     // held as a snapshot: see held()
        Position position;
        Position length;
    };

    // Room for the next records, at most `actions` actions and `bytes` bytes in all (a long
    // erase counts none), and `held` long erases: until they are made, recording allocates
    // nothing and so cannot fail. What could be redone is kept until the first of them.
    void reserve(Position actions, Position bytes, Position held = 0);

    // Records an edit that is about to be made; `bytes` are the bytes inserted or erased.
    void recordInsert(Position pos, std::string_view bytes);
    void recordErase(Position pos, std::string_view bytes);
    // Records an erase of more than two bytes, which never joins another action, with a
    // snapshot of its bytes. The snapshot shares the document's buffers, which still hold
    // the erased bytes unchanged (see PieceTable), so erasing most of a large document
    // copies nothing; where sharing would keep much more alive than the bytes, the snapshot
    // is a copy.
    void recordLongErase(Position pos, ByteSnapshot bytes);

    // Keeps a group open while it lives, so that it is closed on every way out of a scope,
    // an exception's included.
    class Group {
    public:
        explicit Group(UndoHistory& h) : h_(h) { h_.beginGroup(); }
        // An overtype at `pos`: see beginOvertype().
        Group(UndoHistory& h, Position overtypeAt) : h_(h) { h_.beginOvertype(overtypeAt); }
        ~Group() { h_.endGroup(); }
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        UndoHistory& h_;
    };

    // The next edit starts a new step.
    void endRun() {
        runOpen_ = false;
        overtypeEnd_ = -1;
    }
    void beginGroup();
    void endGroup();
    // Overtyping: one key press in overwrite mode erases and inserts at one place, as a
    // group. It joins the step before when that was an overtype ending where it starts and no
    // other edit or end of the run came between, so a run of overtyping is one step. After
    // the group closed, overtypeEnded() says where it ended.
    void beginOvertype(Position pos);
    void overtypeEnded(Position end) { overtypeEnd_ = end; }
    void clear();

    Position current() const { return current_; } // actions before this one are done
    Position count() const { return Position(flags_.size()); }
    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ < count(); }
    Action action(Position i) const;
    // The bytes of action i in document order. Usually a view into the history; an erase
    // recorded backwards (a run of Backspace) is put in order in `scratch`. Not for a held
    // action.
    std::string_view bytes(Position i, std::string& scratch) const;
    // The bytes of a held action.
    const ByteSnapshot& held(Position i) const;
    void stepBack() { --current_; }
    void stepForward() { ++current_; }

    bool check() const;

private:
    enum : std::uint8_t {
        kErase = 1,      // an erase, else an insert
        kStartsStep = 2, // the first action of a step
        kBackward = 4,   // an erase run grown by Backspace: its bytes are stored reversed
        kForward = 8,    // an erase run grown by Delete
        kSmall = 16,     // an erase of one key press, which a run may grow from
        kHeld = 32,      // a long erase whose bytes are in held_ (none in text_)
    };
    void dropRedo();
    char* add(bool erase, Position pos, Position count, bool keyErase);
    bool coalesce(bool erase, Position pos, std::string_view bytes);

    std::vector<std::uint8_t> flags_;
    std::vector<Position> position_;
    std::vector<Position> length_;
    std::vector<Position> offset_; // where the action's bytes start in text_
    std::string text_;
    struct Held {
        Position action;
        ByteSnapshot bytes;
    };
    std::vector<Held> held_; // the held actions' bytes, in the order of the actions
    // The first of held_ that belongs to action n or a later one.
    std::vector<Held>::const_iterator heldFrom(Position n) const;
    Position current_ = 0;
    bool runOpen_ = false; // the last action may still grow
    int groupDepth_ = 0;
    bool groupStarted_ = false; // the open group has its first action
    Position overtypeEnd_ = -1; // where the last overtype ended, while a run may go on
};
