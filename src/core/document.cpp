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
// The undo history's side of the document is in documentundo.cpp; what both share, the
// document's insides (Document::Impl), in document_p.h.
#include "document.h"

#include "document_p.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

using documentdetail::startsAround;

namespace {

// Feeds the line starts of a block that sits at `base` in the document to the index, and its
// TABs to the map, in one pass. `pendingCR` carries a CR at the end of one block over to the
// next.
// The starts go through a small local batch: writing to a local array keeps the scan's loop
// in registers, where appending one by one to the index would reload its fields each time.
void scanBlock(LineStarts& lines, TabBlocks& tabs, const char* block, Position base, Position count,
               bool& pendingCR) {
    if (count <= 0)
        return;
    tabs.reach(base + count);
    if (pendingCR && block[0] != '\n')
        lines.append(base);
    constexpr int kBatch = 1024;
    Position batch[kBatch];
    int n = 0;
    pendingCR = scanLineEnds(
        block, count,
        [&](Position j) {
            batch[n++] = base + j;
            if (n == kBatch) {
                lines.append(batch, n);
                n = 0;
            }
        },
        [&](Position at, std::uint64_t bits) { tabs.note(base + at, bits); });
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

Document::Impl::Impl(std::unique_ptr<char[]> bytes, Position size, LineStarts&& index,
                     TabBlocks&& tabMap)
    : pieces(std::move(bytes), size), lines(std::move(index)), tabs(std::move(tabMap)) {
    if (size > 0)
        lineBreak = detectLineBreak(pieces.chunk(0).data(), lines);
}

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
    return std::max(from, to);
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

DocumentBuilder::DocumentBuilder(Position expectedSize,
                                 std::shared_ptr<std::pmr::memory_resource> indexMemory)
    : d(std::make_unique<Impl>()) {
    if (indexMemory)
        d->lines = LineStarts(LineStarts::kBlockSize, std::move(indexMemory));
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
    scanBlock(d->lines, d->tabs, d->buffer.get() + d->length, d->length, count, d->pendingCR);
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
