// The undo history: every insert and erase as one action in parallel arrays (flags, position,
// length, where its bytes are), and one string holding the bytes of all actions in order.
// Actions are grouped into steps; undo and redo move over whole steps. A run of typing, of
// Backspace or of Delete grows the last action instead of adding one, so the history's size
// follows the bytes edited, never the size of the document.
#pragma once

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
        Position position;
        Position length;
    };

    // Room for the next records, at most `actions` actions and `bytes` bytes in all: until
    // they are made, recording allocates nothing and so cannot fail. What could be redone is
    // kept until the first of them.
    void reserve(Position actions, Position bytes);

    // Records an edit that is about to be made; `bytes` are the bytes inserted or erased.
    void recordInsert(Position pos, std::string_view bytes);
    void recordErase(Position pos, std::string_view bytes);
    // Records an erase of more than two bytes, which never joins another action, and
    // returns where its `count` bytes go: a large erase is copied once, into the history.
    char* recordLongErase(Position pos, Position count);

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
    // recorded backwards (a run of Backspace) is put in order in `scratch`.
    std::string_view bytes(Position i, std::string& scratch) const;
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
    };
    void dropRedo();
    char* add(bool erase, Position pos, Position count, bool keyErase);
    bool coalesce(bool erase, Position pos, std::string_view bytes);

    std::vector<std::uint8_t> flags_;
    std::vector<Position> position_;
    std::vector<Position> length_;
    std::vector<Position> offset_; // where the action's bytes start in text_
    std::string text_;
    Position current_ = 0;
    bool runOpen_ = false; // the last action may still grow
    int groupDepth_ = 0;
    bool groupStarted_ = false; // the open group has its first action
    Position overtypeEnd_ = -1; // where the last overtype ended, while a run may go on
};
