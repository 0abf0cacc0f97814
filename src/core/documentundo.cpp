// The document's undo history: each edit recorded as it is made, and a step taken back or
// made again as edits of its own. A step of one action is an edit like any other; a step of
// several applies them all to the pieces and corrects the line index once for the range they
// cover, with room reserved to take them back should that fail (see document.cpp). An erase
// of more than two bytes is held as a snapshot of the pieces it removed, which its undo puts
// back without copying.
#include "document_p.h"

#include <string>

using documentdetail::startsAround;

void Document::Impl::record(Position pos, Position count, std::string_view bytes,
                            ByteSnapshot erased, Record how) {
    const auto erase = [&] {
        if (count <= 0)
            return;
        if (count <= 2) {
            char erased[2];
            pieces.copy(pos, count, erased);
            history.recordErase(pos, std::string_view(erased, std::size_t(count)));
        } else {
            history.recordLongErase(pos, std::move(erased));
        }
    };
    const auto insert = [&] {
        if (!bytes.empty())
            history.recordInsert(pos, bytes);
    };
    switch (how) {
    case Record::Plain:
        erase();
        insert();
        break;
    case Record::Group: {
        const UndoHistory::Group group(history);
        erase();
        insert();
        break;
    }
    case Record::Overtype: {
        {
            const UndoHistory::Group group(history, pos);
            erase();
            insert();
        }
        history.overtypeEnded(pos + Position(bytes.size()));
        break;
    }
    case Record::None:
        break;
    }
}

Change Document::Impl::insertHeld(Position pos, const ByteSnapshot& bytes) {
    const Position n = bytes.length();
    const Line linesBefore = lines.lines();
    reserveHeld([&] { return pieces.heldCost(bytes); });
    const Line first = firstLineFrom(pos);
    const std::int64_t removed = std::max<std::int64_t>(lines.lineOf(pos) - first + 1, 0);
    std::vector<Position> found;
    startsAround(byteAt(pos - 1), bytes.runs(), byteAt(pos), pos, found);
    lines.replace(first, removed, found.data(), std::int64_t(found.size()), n);
    pieces.insertHeld(pos, bytes);
    pieces.release();
    ++revision;
    return report({pos, 0, n, true}, linesBefore);
}

// Takes back or makes again the actions of one step.
Change Document::Impl::takeStep(bool redo) {
    if (redo ? !history.canRedo() : !history.canUndo()) {
        history.endRun();
        return {};
    }
    // The step's actions are [a, b).
    Position a = history.current();
    Position b = a;
    if (redo) {
        for (++b; b < history.count() && !history.action(b).startsStep;)
            ++b;
    } else {
        for (--a; !history.action(a).startsStep;)
            --a;
    }
    const auto moveInHistory = [&] {
        history.endRun();
        while (history.current() != (redo ? b : a))
            redo ? history.stepForward() : history.stepBack();
    };
    if (b - a == 1) { // one action: an edit like any other, with its bytes known beforehand
        const UndoHistory::Action act = history.action(a);
        std::string scratch;
        const Change change = act.insert != redo ? edit(act.position, act.length, {}, Record::None)
                              : act.held
                                  ? insertHeld(act.position, history.held(a))
                                  : edit(act.position, 0, history.bytes(a, scratch), Record::None);
        moveInHistory();
        return change;
    }
    // Several: room for every action and for taking each back, should the line index fail.
    // The bytes of each go in one way or the other, and each way cuts at most two new pieces.
    // A held erase costs what its bytes' way back costs.
    Position reversed = 0;
    for (Position i = a; i < b; ++i)
        if (history.action(i).reversed)
            reversed = std::max(reversed, history.action(i).length);
    reserveHeld([&] {
        PieceTable::Cost total{4 * (b - a), 0};
        for (Position i = a; i < b; ++i) {
            const UndoHistory::Action act = history.action(i);
            if (act.held) {
                const PieceTable::Cost cost = pieces.heldCost(history.held(i));
                total.bytes += cost.bytes;
                total.pieces += cost.pieces;
            } else {
                total.bytes += act.length;
            }
        }
        return total;
    });
    std::string scratch;
    scratch.reserve(std::size_t(reversed));

    // `make`: make action i, else take it back.
    const auto apply = [&](Position i, bool make) {
        const UndoHistory::Action act = history.action(i);
        if (act.insert == make && act.held)
            pieces.insertHeld(act.position, history.held(i));
        else if (act.insert == make)
            pieces.insert(act.position, history.bytes(i, scratch));
        else
            pieces.erase(act.position, act.length);
    };
    const Line linesBefore = lines.lines();
    EditRange range;
    for (Position k = 0; k < b - a; ++k) {
        const Position i = redo ? a + k : b - 1 - k;
        const UndoHistory::Action act = history.action(i);
        apply(i, redo);
        if (act.insert == redo)
            range.add(act.position, 0, act.length);
        else
            range.add(act.position, act.length, 0);
    }
    try {
        const Line first = firstLineFrom(range.start);
        const std::int64_t removed =
            std::max<std::int64_t>(lines.lineOf(range.start + range.removed) - first + 1, 0);
        std::vector<Position> found;
        startsIn(std::max<Position>(range.start, 1), range.start + range.inserted, found);
        lines.replace(first, removed, found.data(), std::int64_t(found.size()),
                      range.inserted - range.removed);
    } catch (...) {
        for (Position k = b - a - 1; k >= 0; --k) // in the opposite order
            apply(redo ? a + k : b - 1 - k, !redo);
        pieces.release();
        throw;
    }
    pieces.release();
    moveInHistory();
    ++revision;
    return report(range, linesBefore);
}

// --- Undo history as the document shows it

bool Document::canUndo() const {
    return d->history.canUndo();
}
bool Document::canRedo() const {
    return d->history.canRedo();
}

Change Document::undo() {
    return d->takeStep(false);
}

Change Document::redo() {
    return d->takeStep(true);
}

void Document::beginUndoGroup() {
    d->history.beginGroup();
}
void Document::endUndoGroup() {
    d->history.endGroup();
}
void Document::endTypingRun() {
    d->history.endRun();
}
void Document::clearUndoHistory() {
    d->history.clear();
}
