// The document: bytes in a piece table, line starts in blocks, edits in an undo history;
// insert and erase are the only two ways in, and both keep all three right.
//
// Why a piece table and not a gap buffer: a gap buffer moves its gap to every edit, so an
// edit in the middle of a 1 GiB file right after loading copies half a gigabyte. A piece
// table never moves the loaded bytes: they stay in the buffer the file was read into, new
// bytes go to the end of an add buffer, and an edit only cuts or adds a piece or two. The
// pieces live in blocks with bases of their own (PieceList, see there), so an edit anywhere
// costs a bounded amount of shifting and finding the piece of a position is a binary search;
// a run of typing grows one piece instead of making new ones. Loading costs nothing beyond
// the read itself and the scan for line ends, done block by block while the block is still
// in the cache.
//
// The line index (LineStarts, see there why in blocks) keeps the start of every line. A
// line starts at p > 0 when byte p-1 is an LF, or a CR not followed by an LF (so p is the
// end or byte p is not an LF). That rule only looks at bytes p-1 and p, so after an insert
// of n bytes at pos only starts in [pos, pos+n] can differ, and after an erase at pos only
// the start at pos: each edit removes and re-tests just those, which keeps CR LF pairs that
// an edit joins or splits right without looking at the rest of the document.
//
// An edit is whole or absent. The window carries on after running out of memory, so a
// failed edit must leave bytes, index and history as they were: an undo step left behind
// for an edit that never happened would, undone later, take out the user's own bytes. So
// each edit first reserves what it needs in the pieces and the history and makes its
// change to the line index (which does that itself in two phases), and only then changes
// the pieces and records the step, neither of which can fail any more. An undo or redo of
// several actions applies them to the pieces, then corrects the index once for the range
// they cover; when that fails, the pieces take the actions back with room reserved for it.
#include "document.h"

#include "linescan.h"
#include "linestarts.h"
#include "piecetable.h"
#include "undohistory.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

// Which blocks of kTabBlock bytes of the loaded bytes hold a TAB, one bit each, noted while
// they are indexed. The map lets the layout count the columns of a long line without reading
// the blocks that hold none (where a column is a byte).
constexpr Position kTabBlock = 4096;
constexpr Position kTabWord = 64 * kTabBlock; // the bytes one word of the map covers

class TabBlocks {
public:
    // Notes the TABs of the `count` bytes that sit at `base`, after all bytes before them.
    void scan(const char* block, Position base, Position count) {
        bits_.resize(std::size_t((base + count + kTabWord - 1) / kTabWord));
        const Position end = base + count;
        for (Position at = base; at < end;) {
            const void* tab = std::memchr(block + (at - base), '\t', std::size_t(end - at));
            if (!tab)
                break;
            const Position b = base + (static_cast<const char*>(tab) - block);
            bits_[std::size_t(b / kTabWord)] |= std::uint64_t(1) << (b / kTabBlock % 64);
            at = (b / kTabBlock + 1) * kTabBlock; // the rest of that block is read anyway
        }
    }
    // The offset of the first TAB in the `n` bytes at `p`, which lie at `offset` in the
    // bytes scanned; n when there is none. Reads only the blocks that hold a TAB.
    Position find(const char* p, Position offset, Position n) const {
        for (Position i = 0; i < n;) {
            const Position at = offset + i;
            const auto word = std::size_t(at / kTabWord);
            const std::uint64_t bits = word < bits_.size() ? bits_[word] : ~std::uint64_t(0);
            Position next; // where the next block (or word of blocks) to look at begins
            if (bits == 0) {
                next = (at / kTabWord + 1) * kTabWord;
            } else {
                next = (at / kTabBlock + 1) * kTabBlock;
                if (bits >> (at / kTabBlock % 64) & 1) {
                    const Position m = std::min(n, next - offset) - i;
                    if (const void* tab = std::memchr(p + i, '\t', std::size_t(m)))
                        return static_cast<const char*>(tab) - p;
                }
            }
            i = next - offset;
        }
        return n;
    }

private:
    std::vector<std::uint64_t> bits_;
};

// Feeds the line starts of a block that sits at `base` in the document to the index.
// `pendingCR` carries a CR at the end of one block over to the next.
// The starts go through a small local batch: writing to a local array keeps the scan's loop
// in registers, where appending one by one to the index would reload its fields each time.
void scanBlock(LineStarts& lines, const char* block, Position base, Position count,
               bool& pendingCR) {
    if (count <= 0)
        return;
    if (pendingCR && block[0] != '\n')
        lines.append(base);
    constexpr int kBatch = 1024;
    Position batch[kBatch];
    int n = 0;
    pendingCR = scanLineEnds(block, count, [&](Position j) {
        batch[n++] = base + j;
        if (n == kBatch) {
            lines.append(batch, n);
            n = 0;
        }
    });
    lines.append(batch, n);
}

// Adds to `out` the line starts in [pos, pos + n] once the `runs` of n bytes stand at pos,
// between the byte `before` and the byte `after` (-1 where there is none).
template <class Runs>
void startsAround(int before, const Runs& runs, int after, Position pos,
                  std::vector<Position>& out) {
    int first = after;
    for (const std::string_view run : runs)
        if (!run.empty()) {
            first = static_cast<unsigned char>(run[0]);
            break;
        }
    if (before == '\n' || (before == '\r' && first != '\n'))
        out.push_back(pos);
    bool pendingCR = false; // the last run ended with a CR
    for (const std::string_view run : runs) {
        if (run.empty())
            continue;
        if (pendingCR && run[0] != '\n')
            out.push_back(pos);
        pendingCR = scanLineEnds(run.data(), Position(run.size()),
                                 [&](Position j) { out.push_back(pos + j); });
        pos += Position(run.size());
    }
    if (pendingCR && after != '\n')
        out.push_back(pos);
}

void startsAround(int before, std::string_view bytes, int after, Position pos,
                  std::vector<Position>& out) {
    startsAround(before, std::span<const std::string_view>(&bytes, 1), after, pos, out);
}

// The convention is the first terminator: it ends the first line.
LineBreak detectLineBreak(const char* bytes, const LineStarts& lines) {
    if (lines.lines() < Line(2))
        return LineBreak::CrLf;
    const Position s = lines.start(Line(1));
    if (bytes[s - 1] == '\r')
        return LineBreak::Cr;
    return s >= 2 && bytes[s - 2] == '\r' ? LineBreak::CrLf : LineBreak::Lf;
}

} // namespace

struct Document::Impl {
    PieceTable pieces;
    LineStarts lines;
    TabBlocks tabs; // of the original buffer
    UndoHistory history;
    LineBreak lineBreak = LineBreak::CrLf;
    std::uint64_t revision = 0;

    Impl() = default;
    // `lines` is the index of the bytes, its end set to their length; `tabs` their TAB map.
    Impl(std::unique_ptr<char[]> bytes, Position size, LineStarts&& index, TabBlocks&& tabMap)
        : pieces(std::move(bytes), size), lines(std::move(index)), tabs(std::move(tabMap)) {
        if (size > 0)
            lineBreak = detectLineBreak(pieces.chunk(0).data(), lines);
    }

    // How an edit goes into the history: alone, as a group, as one key press of overtyping,
    // or not at all (it is an undo or redo).
    enum class Record { Plain, Group, Overtype, None };

    int byteAt(Position p) const {
        return p >= 0 && p < pieces.length() ? static_cast<unsigned char>(pieces.at(p)) : -1;
    }
    bool isLineStart(Position p) const {
        const char before = pieces.at(p - 1);
        if (before == '\n')
            return true;
        return before == '\r' && (p == pieces.length() || pieces.at(p) != '\n');
    }
    // The first line that starts at pos or after it, pos >= 1 (line 0 never changes).
    Line firstLineFrom(Position pos) const {
        pos = std::max<Position>(pos, 1);
        const Line line = lines.lineOf(pos);
        return lines.start(line) == pos ? line : line + 1;
    }
    void startsIn(Position from, Position to, std::vector<Position>& out) const;
    Change edit(Position pos, Position count, std::string_view bytes, Record how);
    void record(Position pos, Position count, std::string_view bytes, ByteSnapshot erased,
                Record how);
    // Undoes a held erase: puts its bytes back at pos.
    Change insertHeld(Position pos, const ByteSnapshot& bytes);
    // Reserves what `cost()` says the pieces need. A reserve that moves the add buffer makes
    // held runs in the old one copies, so the cost is asked again until it holds.
    template <class Cost> void reserveHeld(Cost&& cost) {
        for (PieceTable::Cost c = cost();;) {
            pieces.reserve(c.pieces, c.bytes);
            const PieceTable::Cost again = cost();
            if (again.bytes <= c.bytes && again.pieces <= c.pieces)
                return;
            c = again;
        }
    }
    Change takeStep(bool redo);

    // The one range of bytes that covers the edits of one call, as they are made in turn.
    struct EditRange {
        Position start = 0;
        Position removed = 0;
        Position inserted = 0;
        bool any = false;

        void add(Position pos, Position r, Position i) {
            if (!any) {
                *this = {pos, r, i, true};
                return;
            }
            // Where the two ranges end, in the bytes just before this edit and before the first.
            const Position end = std::max(start + inserted, pos + r);
            const Position endAtFirst = end - inserted + removed;
            start = std::min(start, pos);
            removed = endAtFirst - start;
            inserted = end - r + i - start;
        }
    };
    // The lines follow from the bytes: only line starts in the range can have changed.
    Change report(const EditRange& s, Line linesBefore) const {
        if (!s.any)
            return {};
        Change c{s.start, s.removed, s.inserted, {}, 0, 0};
        c.line = lines.lineOf(std::max<Position>(s.start - 1, 0));
        c.linesAdded = lines.lineOf(s.start + s.inserted) - c.line;
        c.linesRemoved = c.linesAdded - (lines.lines() - linesBefore);
        return c;
    }
};

// Adds to `out` the line starts in [from, to], 1 <= from, in the bytes as they are now.
void Document::Impl::startsIn(Position from, Position to, std::vector<Position>& out) const {
    if (from > to)
        return;
    if (isLineStart(from))
        out.push_back(from);
    // The starts after `from` follow from the bytes [from, to), read piece by piece.
    for (Position q = from; q < to;) {
        const std::string_view c = pieces.chunk(q);
        const Position n = std::min(Position(c.size()), to - q);
        if (scanLineEnds(c.data(), n, [&](Position j) { out.push_back(q + j); }) &&
            isLineStart(q + n))
            out.push_back(q + n);
        q += n;
    }
}

// Erases `count` bytes at `pos` and inserts `bytes` there (either may be empty).
Change Document::Impl::edit(Position pos, Position count, std::string_view bytes, Record how) {
    const Position n = Position(bytes.size());
    const Line linesBefore = lines.lines();
    // What may fail: the room for the record and the pieces, then the line index, which
    // either changes whole or throws before it changed. A long erase keeps a snapshot of its
    // bytes for undo rather than a copy: the buffers still hold them.
    ByteSnapshot erased;
    if (how != Record::None) {
        const bool held = count > 2;
        if (held)
            erased = pieces.snapshot(pos, count);
        history.reserve(Position(count > 0) + Position(n > 0), (held ? 0 : count) + n,
                        Position(held));
    }
    pieces.reserve(4, n);
    const Line first = firstLineFrom(pos);
    const std::int64_t removed = std::max<std::int64_t>(lines.lineOf(pos + count) - first + 1, 0);
    std::vector<Position> found;
    startsAround(byteAt(pos - 1), bytes, byteAt(pos + count), pos, found);
    lines.replace(first, removed, found.data(), std::int64_t(found.size()), n - count);
    // What cannot fail any more. The record copies short erased bytes, so it comes first.
    record(pos, count, bytes, std::move(erased), how);
    pieces.erase(pos, count);
    pieces.insert(pos, bytes);
    ++revision;
    return report({pos, count, n, true}, linesBefore);
}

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

Document::Document() : d(std::make_unique<Impl>()) {}

// Bytes read in one go are built as one block.
Document::Document(std::unique_ptr<char[]> bytes, Position size)
    : Document(DocumentBuilder(std::move(bytes), std::max<Position>(size, 0)).finish()) {}

Document::Document(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// --- Bytes

Position Document::findTab(Position from, Position to) const {
    from = std::max<Position>(from, 0);
    to = std::min(to, length());
    while (from < to) {
        const std::string_view c = d->pieces.chunk(from);
        const Position n = std::min(Position(c.size()), to - from);
        const Position offset = d->pieces.originalOffset(c.data());
        Position found = n;
        if (offset >= 0) {
            found = d->tabs.find(c.data(), offset, n);
        } else if (const void* tab = std::memchr(c.data(), '\t', std::size_t(n))) {
            found = static_cast<const char*>(tab) - c.data();
        }
        if (found < n)
            return from + found;
        from += n;
    }
    return to;
}

Position Document::length() const {
    return d->pieces.length();
}

std::uint8_t Document::at(Position pos) const {
    if (pos < 0 || pos >= length())
        return 0;
    return static_cast<std::uint8_t>(d->pieces.at(pos));
}

void Document::copy(Position start, Position count, char* out) const {
    if (start < 0 || count < 0 || start + count > length())
        throw std::out_of_range("Document::copy");
    d->pieces.copy(start, count, out);
}

std::string Document::text(Position start, Position count) const {
    if (start < 0 || start > length())
        throw std::out_of_range("Document::text");
    count = std::clamp<Position>(count, 0, length() - start);
    std::string s(std::size_t(count), '\0');
    d->pieces.copy(start, count, s.data());
    return s;
}

ByteSnapshot Document::snapshot(Position start, Position count) const {
    if (start < 0 || start > length())
        throw std::out_of_range("Document::snapshot");
    return d->pieces.snapshot(start, std::clamp<Position>(count, 0, length() - start));
}

std::string Document::bytes() const {
    return text(0, length());
}

std::string_view Document::chunk(Position pos) const {
    return d->pieces.chunk(pos);
}

// --- Editing

Change Document::insert(Position pos, std::string_view bytes) {
    if (pos < 0 || pos > length())
        throw std::out_of_range("Document::insert");
    if (bytes.empty())
        return {};
    if (d->pieces.mayMove(bytes.data())) { // bytes of this document's own add buffer
        const std::string own(bytes);
        return insert(pos, own);
    }
    return d->edit(pos, 0, bytes, Impl::Record::Plain);
}

Change Document::erase(Position pos, Position count) {
    if (pos < 0 || pos > length())
        throw std::out_of_range("Document::erase");
    count = std::min(count, length() - pos);
    if (count <= 0)
        return {};
    return d->edit(pos, count, {}, Impl::Record::Plain);
}

Change Document::replace(Position pos, Position count, std::string_view bytes) {
    if (pos < 0 || pos > length())
        throw std::out_of_range("Document::replace");
    count = std::clamp<Position>(count, 0, length() - pos);
    if (count == 0)
        return insert(pos, bytes);
    if (bytes.empty())
        return erase(pos, count);
    if (d->pieces.mayMove(bytes.data())) { // the erase could drop them from the add buffer
        const std::string own(bytes);
        return replace(pos, count, own);
    }
    return d->edit(pos, count, bytes, Impl::Record::Group);
}

Change Document::overtype(Position pos, Position count, std::string_view bytes) {
    if (pos < 0 || pos > length())
        throw std::out_of_range("Document::overtype");
    count = std::clamp<Position>(count, 0, length() - pos);
    if (count == 0 && bytes.empty())
        return {};
    if (d->pieces.mayMove(bytes.data())) { // the erase could drop them from the add buffer
        const std::string own(bytes);
        return overtype(pos, count, own);
    }
    return d->edit(pos, count, bytes, Impl::Record::Overtype);
}

// --- Lines

Line Document::lineCount() const {
    return d->lines.lines();
}

Line Document::lineOf(Position pos) const {
    return d->lines.lineOf(std::max<Position>(pos, 0));
}

Position Document::lineStart(Line line) const {
    return d->lines.start(std::max(line, Line(0)));
}

Position Document::lineEnd(Line line) const {
    line = std::max(line, Line(0));
    if (line + 1 >= lineCount())
        return length();
    return lineStart(line + 1) - terminatorLength(line);
}

int Document::terminatorLength(Line line) const {
    if (line < Line(0) || line + 1 >= lineCount())
        return 0;
    const Position next = lineStart(line + 1);
    if (d->pieces.at(next - 1) == '\n' && next - 2 >= lineStart(line) &&
        d->pieces.at(next - 2) == '\r')
        return 2;
    return 1;
}

LineBreak Document::lineBreak() const {
    return d->lineBreak;
}

std::string_view Document::lineBreakBytes() const {
    switch (d->lineBreak) {
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

// --- Undo history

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

std::uint64_t Document::revision() const {
    return d->revision;
}

bool Document::check() const {
    if (!d->pieces.check() || !d->lines.check() || !d->history.check())
        return false;
    if (d->lines.end() != length())
        return false;
    // The index holds exactly the starts that the bytes make.
    bool ok = true;
    Line next(1);
    const auto expect = [&](Position p) {
        if (next >= lineCount() || lineStart(next) != p)
            ok = false;
        ++next;
    };
    bool pendingCR = false;
    for (Position pos = 0; pos < length() && ok;) {
        const std::string_view c = chunk(pos);
        if (pendingCR && c[0] != '\n')
            expect(pos);
        pendingCR =
            scanLineEnds(c.data(), Position(c.size()), [&](Position j) { expect(pos + j); });
        pos += Position(c.size());
    }
    if (pendingCR)
        expect(length());
    return ok && next == lineCount();
}

// --- Building from blocks

struct DocumentBuilder::Impl {
    std::unique_ptr<char[]> buffer;
    Position capacity = 0;
    Position length = 0;
    LineStarts lines;
    TabBlocks tabs;
    bool pendingCR = false;
};

DocumentBuilder::DocumentBuilder(Position expectedSize) : d(std::make_unique<Impl>()) {
    if (expectedSize > 0) {
        d->buffer = std::make_unique_for_overwrite<char[]>(std::size_t(expectedSize));
        d->capacity = expectedSize;
    }
}

DocumentBuilder::DocumentBuilder(std::unique_ptr<char[]> bytes, Position size)
    : d(std::make_unique<Impl>()) {
    d->buffer = std::move(bytes);
    d->capacity = size;
    append(size);
}

DocumentBuilder::~DocumentBuilder() = default;

char* DocumentBuilder::space(Position count) {
    if (d->length + count > d->capacity) { // more came than expected
        const Position wanted = std::max(d->length + count, d->capacity + d->capacity / 2);
        auto bigger = std::make_unique_for_overwrite<char[]>(std::size_t(wanted));
        std::copy_n(d->buffer.get(), d->length, bigger.get());
        d->buffer = std::move(bigger);
        d->capacity = wanted;
    }
    return d->buffer.get() + d->length;
}

void DocumentBuilder::append(Position count) {
    scanBlock(d->lines, d->buffer.get() + d->length, d->length, count, d->pendingCR);
    d->tabs.scan(d->buffer.get() + d->length, d->length, count);
    d->length += count;
}

Position DocumentBuilder::length() const {
    return d->length;
}

Document DocumentBuilder::finish() {
    if (d->pendingCR)
        d->lines.append(d->length);
    d->lines.setEnd(d->length);
    return Document(std::make_unique<Document::Impl>(std::move(d->buffer), d->length,
                                                     std::move(d->lines), std::move(d->tabs)));
}
