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
#include "document.h"

#include "linescan.h"
#include "linestarts.h"
#include "piecetable.h"
#include "undohistory.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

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
    UndoHistory history;
    LineBreak lineBreak = LineBreak::CrLf;
    std::uint64_t revision = 0;

    Impl() = default;
    // `lines` is the index of the bytes, its end set to their length.
    Impl(std::unique_ptr<char[]> bytes, Position size, LineStarts&& index)
        : pieces(std::move(bytes), size), lines(std::move(index)) {
        if (size > 0)
            lineBreak = detectLineBreak(pieces.chunk(0).data(), lines);
    }

    bool isLineStart(Position p) const {
        const char before = pieces.at(p - 1);
        if (before == '\n')
            return true;
        return before == '\r' && (p == pieces.length() || pieces.at(p) != '\n');
    }
    void basicInsert(Position pos, std::string_view bytes);
    void basicErase(Position pos, Position count);

    // The one range of bytes that covers the edits of one call, as they are made in turn.
    struct Span {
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
    // The lines follow from the bytes: only line starts in the span can have changed.
    Change report(const Span& s, Line linesBefore) const {
        if (!s.any)
            return {};
        Change c{s.start, s.removed, s.inserted, {}, 0, 0};
        c.line = lines.lineOf(std::max<Position>(s.start - 1, 0));
        c.linesAdded = lines.lineOf(s.start + s.inserted) - c.line;
        c.linesRemoved = c.linesAdded - (lines.lines() - linesBefore);
        return c;
    }
};

void Document::Impl::basicInsert(Position pos, std::string_view bytes) {
    const Position count = Position(bytes.size());
    // The starts in [pos, pos + count] after the insert, from the inserted bytes and the
    // two bytes around them.
    const int before = pos > 0 ? static_cast<unsigned char>(pieces.at(pos - 1)) : -1;
    const int after = pos < pieces.length() ? static_cast<unsigned char>(pieces.at(pos)) : -1;
    std::vector<Position> found;
    if (before == '\n' || (before == '\r' && bytes[0] != '\n'))
        found.push_back(pos);
    if (scanLineEnds(bytes.data(), count, [&](Position j) { found.push_back(pos + j); }) &&
        after != '\n')
        found.push_back(pos + count);

    pieces.insert(pos, bytes);
    Line line = lines.lineOf(pos);
    if (pos > 0 && lines.start(line) == pos) {
        lines.remove(line, 1);
        --line;
    }
    lines.shift(line, count);
    lines.insert(line + 1, found.data(), Position(found.size()));
    ++revision;
}

void Document::Impl::basicErase(Position pos, Position count) {
    // Starts in [pos, pos + count] go: their byte before is erased, or (at pos) the byte after.
    const Line line = lines.lineOf(pos);
    const Line first = pos > 0 && lines.start(line) == pos ? line : line + 1;
    const Line last = lines.lineOf(pos + count);
    pieces.erase(pos, count);
    if (last >= first)
        lines.remove(first, last - first + 1);
    lines.shift(first - 1, -count);
    if (pos > 0 && isLineStart(pos))
        lines.insert(first, &pos, 1);
    ++revision;
}

Document::Document() : d(std::make_unique<Impl>()) {}

Document::Document(std::unique_ptr<char[]> bytes, Position size) {
    size = std::max<Position>(size, 0);
    LineStarts lines;
    bool pendingCR = false;
    scanBlock(lines, bytes.get(), 0, size, pendingCR);
    if (pendingCR)
        lines.append(size);
    lines.setEnd(size);
    d = std::make_unique<Impl>(std::move(bytes), size, std::move(lines));
}

Document::Document(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// --- Bytes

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
    const Line linesBefore = lineCount();
    d->history.recordInsert(pos, bytes);
    d->basicInsert(pos, bytes);
    Impl::Span span;
    span.add(pos, 0, Position(bytes.size()));
    return d->report(span, linesBefore);
}

Change Document::erase(Position pos, Position count) {
    if (pos < 0 || pos > length())
        throw std::out_of_range("Document::erase");
    count = std::min(count, length() - pos);
    if (count <= 0)
        return {};
    const Line linesBefore = lineCount();
    if (count <= 2) {
        char bytes[2];
        d->pieces.copy(pos, count, bytes);
        d->history.recordErase(pos, std::string_view(bytes, std::size_t(count)));
    } else {
        d->pieces.copy(pos, count, d->history.recordLongErase(pos, count));
    }
    d->basicErase(pos, count);
    Impl::Span span;
    span.add(pos, count, 0);
    return d->report(span, linesBefore);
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
    const Line linesBefore = lineCount();
    beginUndoGroup();
    erase(pos, count);
    insert(pos, bytes);
    endUndoGroup();
    Impl::Span span;
    span.add(pos, count, Position(bytes.size()));
    return d->report(span, linesBefore);
}

Change Document::overtype(Position pos, Position count, std::string_view bytes) {
    if (pos < 0 || pos > length())
        throw std::out_of_range("Document::overtype");
    count = std::clamp<Position>(count, 0, length() - pos);
    if (d->pieces.mayMove(bytes.data())) { // the erase could drop them from the add buffer
        const std::string own(bytes);
        return overtype(pos, count, own);
    }
    const Line linesBefore = lineCount();
    UndoHistory& h = d->history;
    h.beginOvertype(pos);
    try {
        erase(pos, count);
        insert(pos, bytes);
    } catch (...) {
        h.endGroup();
        throw;
    }
    h.endOvertype(pos + Position(bytes.size()));
    Impl::Span span;
    span.add(pos, count, Position(bytes.size()));
    return d->report(span, linesBefore);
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
    UndoHistory& h = d->history;
    h.endRun();
    const Line linesBefore = lineCount();
    Impl::Span span;
    std::string scratch;
    while (h.canUndo()) {
        const UndoHistory::Action a = h.action(h.current() - 1);
        if (a.insert) {
            d->basicErase(a.position, a.length);
            span.add(a.position, a.length, 0);
        } else {
            d->basicInsert(a.position, h.bytes(h.current() - 1, scratch));
            span.add(a.position, 0, a.length);
        }
        h.stepBack();
        if (a.startsStep)
            break;
    }
    return d->report(span, linesBefore);
}

Change Document::redo() {
    UndoHistory& h = d->history;
    h.endRun();
    const Line linesBefore = lineCount();
    Impl::Span span;
    std::string scratch;
    while (h.canRedo()) {
        const UndoHistory::Action a = h.action(h.current());
        if (a.insert) {
            d->basicInsert(a.position, h.bytes(h.current(), scratch));
            span.add(a.position, 0, a.length);
        } else {
            d->basicErase(a.position, a.length);
            span.add(a.position, a.length, 0);
        }
        h.stepForward();
        if (!h.canRedo() || h.action(h.current()).startsStep)
            break;
    }
    return d->report(span, linesBefore);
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
    bool pendingCR = false;
};

DocumentBuilder::DocumentBuilder(Position expectedSize) : d(std::make_unique<Impl>()) {
    if (expectedSize > 0) {
        d->buffer = std::make_unique_for_overwrite<char[]>(std::size_t(expectedSize));
        d->capacity = expectedSize;
    }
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
    d->length += count;
}

Position DocumentBuilder::length() const {
    return d->length;
}

Document DocumentBuilder::finish() {
    if (d->pendingCR)
        d->lines.append(d->length);
    d->lines.setEnd(d->length);
    return Document(
        std::make_unique<Document::Impl>(std::move(d->buffer), d->length, std::move(d->lines)));
}
