#include "textlayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace textlayout {

Column columnAfter(Column col, const char* bytes, std::size_t n) {
    const char* p = bytes;
    const char* const end = bytes + n;
    while (const void* tab = std::memchr(p, '\t', std::size_t(end - p))) {
        const char* t = static_cast<const char*>(tab);
        col = columnAfter(col + (t - p), std::uint8_t('\t'));
        p = t + 1;
    }
    return col + (end - p);
}

std::size_t wrapLength(const char* bytes, std::size_t n, Column width) {
    Column col = 0;
    std::size_t afterBlank = 0; // where the line may break: just after its last blank
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = std::uint8_t(bytes[i]);
        const Column next = columnAfter(col, b);
        if (next > width && i > 0) {
            if (isBlank(b))
                return i + 1; // the blank hangs past the edge
            return afterBlank > 0 ? afterBlank : i;
        }
        if (isBlank(b))
            afterBlank = i + 1;
        col = next;
    }
    return n;
}

std::size_t rowLength(const char* bytes, std::size_t n, Column width) {
    const auto w = std::size_t(width);
    if (n <= w || std::memchr(bytes, '\t', w + 1))
        return wrapLength(bytes, std::min(n, w + 1), width);
    return rowLengthWithoutTabs(bytes, n, width);
}

std::size_t rowLengthWithoutTabs(const char* bytes, std::size_t n, Column width) {
    const auto w = std::size_t(width);
    if (n <= w)
        return n;
    // Every byte takes one cell: bytes [0, w) fit and byte w overflows.
    if (bytes[w] == ' ')
        return w + 1; // the blank hangs past the edge
    for (std::size_t i = w; i > 0; --i)
        if (bytes[i - 1] == ' ')
            return i;
    return w;
}

} // namespace textlayout

using namespace textlayout;

namespace {

// Reads a range of a document piece by piece, without copying.
class Reader {
public:
    Reader(const Document& doc, Position pos, Position end) : doc_(doc), pos_(pos), end_(end) {}
    // The next piece, empty at the end.
    std::string_view block() {
        if (pos_ >= end_)
            return {};
        std::string_view piece = doc_.chunk(pos_);
        piece =
            piece.substr(0, std::size_t(std::min<Position>(Position(piece.size()), end_ - pos_)));
        pos_ += Position(piece.size());
        if (piece.empty())
            pos_ = end_; // cannot happen inside the document; never loop on it
        return piece;
    }

private:
    const Document& doc_;
    Position pos_;
    Position end_;
};

std::string readBytes(const Document& doc, Position start, Position count) {
    std::string s(std::size_t(std::max<Position>(count, 0)), '\0');
    if (count > 0)
        doc.copy(start, count, s.data());
    return s;
}

// The column after the bytes [from, to), starting at column `col`. Up to a TAB every byte is
// a column, and the document finds the next TAB without reading what it knows holds none;
// after one, a window of bytes is read as it comes, so that TABs close together cost no
// search each.
Column scanColumns(const Document& doc, Column col, Position from, Position to) {
    constexpr Position kWindow = 4096;
    while (from < to) {
        const Position tab = doc.findTab(from, to);
        col += tab - from;
        from = std::min(to, tab + kWindow);
        Reader r(doc, tab, from);
        for (auto b = r.block(); !b.empty(); b = r.block())
            col = columnAfter(col, b.data(), b.size());
    }
    return col;
}

// The first byte in [from, to) whose cell reaches past `target`, starting at column `col`.
std::pair<Position, Column> scanToColumn(const Document& doc, Column col, Position from,
                                         Position to, Column target) {
    Reader r(doc, from, to);
    Position p = from;
    for (auto b = r.block(); !b.empty(); b = r.block()) {
        for (char c : b) {
            const Column next = columnAfter(col, std::uint8_t(c));
            if (next > target)
                return {p, col};
            col = next;
            ++p;
        }
    }
    return {p, col};
}

// The bytes [start, end) in one piece: in place when one piece of the document holds them
// (as after a load), else copied.
class Span {
public:
    Span(const Document& doc, Position start, Position end) {
        const std::string_view piece = doc.chunk(start);
        if (Position(piece.size()) >= end - start) {
            view_ = piece.substr(0, std::size_t(end - start));
        } else {
            copy_ = readBytes(doc, start, end - start);
            view_ = copy_;
        }
        tabs_ = doc.findTab(start, end) < end;
        blanks_ = tabs_ || (!view_.empty() && std::memchr(view_.data(), ' ', view_.size()));
    }
    // Without a blank, every row but the line's last is cut at exactly the width.
    bool hasBlanks() const { return blanks_; }
    const char* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    // The length of the row starting at byte i.
    std::size_t row(std::size_t i, Column width) const {
        return tabs_ ? rowLength(data() + i, size() - i, width)
                     : rowLengthWithoutTabs(data() + i, size() - i, width);
    }

private:
    std::string copy_;
    std::string_view view_;
    bool tabs_ = false;
    bool blanks_ = false;
};

// How far back the rows are followed again when a few of them are still apart after one
// segment, and how few that is.
constexpr Position kLookBackSegments = 4;
constexpr std::size_t kFewRows = 4;

} // namespace

TextLayout::TextLayout(const Document* document) : doc_(document) {}

void TextLayout::clearCaches() const {
    breakCache_.clear();
    columnCache_.clear();
    anchorCache_.clear();
    cacheDocument_ = doc_;
    cacheRevision_ = doc_->revision();
}

void TextLayout::setDocument(const Document* document) {
    doc_ = document;
    clearCaches();
}

void TextLayout::setWrapWidth(Column width) {
    width = std::clamp<Column>(width, 0, kMaxWrapWidth);
    if (width == width_)
        return;
    width_ = width;
    breakCache_.clear();
    anchorCache_.clear();
}

void TextLayout::noteEdit(const Change& change, std::uint64_t before) {
    const Position pos = change.position;
    if (cacheDocument_ != doc_ || cacheRevision_ != before) {
        dropStaleCaches();
        return;
    }
    breakCache_.clear();
    // A long line that starts before the edit keeps the columns of its segments that start
    // there too: they depend only on the bytes before them.
    columnCache_.eraseIf(
        [&](Position lineStart, const std::vector<Column>&) { return lineStart > pos; });
    columnCache_.forEach([&](Position lineStart, std::vector<Column>& columns) {
        const auto keep = std::size_t((pos - lineStart) / kSegmentBytes) + 1;
        if (columns.size() > keep)
            columns.resize(keep);
    });
    // An anchor depends on the bytes up to just past a row's width beyond its segment start.
    anchorCache_.eraseIf(
        [&](Position lineStart, const std::vector<Anchor>&) { return lineStart > pos; });
    anchorCache_.forEach([&](Position lineStart, std::vector<Anchor>& anchors) {
        const auto keep =
            std::size_t(std::max<Position>((pos - lineStart - width_ - 2) / kSegmentBytes + 1, 1));
        if (anchors.size() > keep)
            anchors.resize(keep);
    });
    cacheRevision_ = doc_->revision();
}

void TextLayout::dropStaleCaches() const {
    if (cacheDocument_ != doc_ || cacheRevision_ != doc_->revision())
        clearCaches();
}

// Segment k of a long line holds the rows that start in [anchor k, anchor k+1); its
// anchor lies within a row's width before the segment's first byte.
TextLayout::Segment TextLayout::segmentOf(Position lineStart, Position lineEnd,
                                          Position pos) const {
    if (lineEnd - lineStart <= kSegmentBytes)
        return {lineStart, lineEnd};
    const Position segments = (lineEnd - lineStart + kSegmentBytes - 1) / kSegmentBytes;
    // pos lies at or after the anchor of the segment it falls in, and may already belong
    // to the next segment's first row.
    const Position seg = std::min((pos - lineStart) / kSegmentBytes, segments - 1);
    if (seg + 1 == segments)
        return {anchor(lineStart, lineEnd, seg).start, lineEnd};
    const Position nextStart = anchor(lineStart, lineEnd, seg + 1).start;
    if (pos >= nextStart)
        return {nextStart,
                seg + 2 < segments ? anchor(lineStart, lineEnd, seg + 2).start : lineEnd};
    return {anchor(lineStart, lineEnd, seg).start, nextStart};
}

// The anchors known for the long line starting at `lineStart`, the most recently used.
std::vector<TextLayout::Anchor>& TextLayout::anchorsOf(Position lineStart) const {
    dropStaleCaches();
    if (auto* anchors = anchorCache_.find(lineStart))
        return *anchors;
    return anchorCache_.emplace(lineStart, 1, Anchor{lineStart, true});
}

// The start of the row that holds byte lineStart + segment * kSegmentBytes.
TextLayout::Anchor TextLayout::anchor(Position lineStart, Position lineEnd,
                                      Position segment) const {
    if (segment == 0)
        return {lineStart, true};
    auto& anchors = anchorsOf(lineStart);
    const auto at = [&](Position k) -> Anchor& { return anchors[std::size_t(k)]; };
    if (Position(anchors.size()) <= segment)
        anchors.resize(std::size_t(segment + 1));
    if (at(segment).start >= 0)
        return at(segment);

    const Position boundary = lineStart + segment * kSegmentBytes;
    // Walking one segment from the anchor before is cheaper than looking back, if known.
    if (at(segment - 1).start >= 0) {
        at(segment) = {rowStartAtOrBefore(at(segment - 1).start, boundary, lineEnd),
                       at(segment - 1).exact};
        return at(segment);
    }
    Meeting meeting = meetingRowStart(lineEnd, boundary - kSegmentBytes, boundary);
    // A few rows still apart, as wide rows over varied text sometimes leave after one
    // segment: they usually meet when followed from further back.
    if (!meeting.met && meeting.rowStarts.size() <= kFewRows)
        meeting = meetingRowStart(
            lineEnd, std::max(lineStart, boundary - kLookBackSegments * kSegmentBytes), boundary);
    if (meeting.met) {
        at(segment) = {meeting.rowStarts.front(), true};
        return at(segment);
    }
    // The rows from different starts never met: walk from an exact anchor nearby, or take
    // one of the possible rows for now and leave the walk to refine().
    Position known = segment - 1;
    while (known > 0 && !at(known).exact && segment - known <= kNearbySegments)
        --known;
    if (!at(known).exact || segment - known > kNearbySegments) {
        // The one whose rows lead to the next segment's anchor, when that is known, so that
        // no row is cut short where the two segments meet; else the lowest.
        Position chosen = meeting.rowStarts.front();
        const bool nextKnown = segment + 1 < Position(anchors.size()) && at(segment + 1).start >= 0;
        for (Position candidate : meeting.rowStarts) {
            if (nextKnown && rowStartAtOrBefore(candidate, boundary + kSegmentBytes, lineEnd) ==
                                 at(segment + 1).start) {
                chosen = candidate;
                break;
            }
        }
        at(segment) = {chosen, false};
        return at(segment);
    }
    for (; known < segment; ++known)
        at(known + 1) = {
            rowStartAtOrBefore(at(known).start, lineStart + (known + 1) * kSegmentBytes, lineEnd),
            true};
    return at(segment);
}

bool TextLayout::settled() const {
    if (cacheDocument_ != doc_ || cacheRevision_ != doc_->revision())
        return true; // nothing found so far is kept
    bool exact = true;
    anchorCache_.forEach([&](Position, const std::vector<Anchor>& anchors) {
        for (const Anchor& a : anchors)
            exact = exact && (a.start < 0 || a.exact);
    });
    return exact;
}

bool TextLayout::refine(std::chrono::microseconds budget) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + budget;
    dropStaleCaches();
    bool changed = false;
    anchorCache_.forEach([&](Position lineStart, std::vector<Anchor>& anchors) {
        const auto at = [&](std::size_t k) -> Anchor& { return anchors[k]; };
        std::size_t last = anchors.size();
        while (last > 0 && (at(last - 1).start < 0 || at(last - 1).exact))
            --last; // one past the last provisional anchor
        if (last == 0 || Clock::now() >= deadline)
            return;
        const Position lineEnd = doc_->lineEnd(doc_->lineOf(lineStart));
        // The walk goes on from the last exact anchor before the first provisional one.
        std::size_t first = 1;
        while (at(first).start < 0 || at(first).exact)
            ++first;
        std::size_t k = first - 1;
        while (at(k).start < 0 || !at(k).exact)
            --k; // anchor 0, the line's start, is exact
        for (; k + 1 < last && Clock::now() < deadline; ++k) {
            if (at(k + 1).start >= 0 && at(k + 1).exact)
                continue;
            const Position exact = rowStartAtOrBefore(
                at(k).start, lineStart + Position(k + 1) * kSegmentBytes, lineEnd);
            if (at(k + 1).start >= 0 && at(k + 1).start != exact) {
                // The rows shown from the provisional anchors were not the line's: drop them
                // and keep what the walk has made exact.
                for (std::size_t j = k + 2; j < anchors.size(); ++j)
                    if (!at(j).exact)
                        at(j) = {};
                breakCache_.clear();
                changed = true;
            }
            at(k + 1) = {exact, true};
        }
    });
    return changed;
}

// Follows the rows from every start in [from, from + width] at once, always stepping the
// one furthest behind, until one of them passes `boundary`. If by then all have met, the
// row they share there is the one any row sequence reaching `from` comes to. Otherwise the
// rows that hold `boundary` on each of the sequences still apart, lowest first.
TextLayout::Meeting TextLayout::meetingRowStart(Position lineEnd, Position from,
                                                Position boundary) const {
    const Span bytes(*doc_, from, std::min(boundary + width_ + 2, lineEnd));
    const auto rowEnd = [&](Position at) {
        return at + Position(bytes.row(std::size_t(at - from), width_));
    };
    const Position last = std::min(from + width_, lineEnd - 1);
    if (!bytes.hasBlanks()) {
        // Rows all cut at the width: each start keeps its own rows, width bytes apart.
        Meeting meeting{{}, false};
        for (Position head = from; head <= last; ++head)
            meeting.rowStarts.push_back(head + (boundary - head) / width_ * width_);
        std::sort(meeting.rowStarts.begin(), meeting.rowStarts.end());
        meeting.rowStarts.erase(std::unique(meeting.rowStarts.begin(), meeting.rowStarts.end()),
                                meeting.rowStarts.end());
        meeting.met = meeting.rowStarts.size() == 1;
        return meeting;
    }
    // The rows followed ("heads") all start within a row's greatest length (width + 1) of
    // the lowest, which is always the one stepped: so one flag per byte of a ring of at
    // least width + 2 bytes holds them, and rows that meet fall on the same flag.
    const auto mask = std::bit_ceil(std::size_t(width_ + 2)) - 1;
    std::vector<char> heads(mask + 1, 0);
    const auto flag = [&](Position p) -> char& { return heads[std::size_t(p - from) & mask]; };
    std::size_t count = 0;
    for (Position p = from; p <= last; ++p, ++count)
        flag(p) = 1;
    Position lowest = from;
    for (;;) {
        const Position next = rowEnd(lowest);
        if (next > boundary)
            break;
        flag(lowest) = 0;
        if (flag(next))
            --count; // two rows met
        flag(next) = 1;
        do
            ++lowest;
        while (!flag(lowest));
    }
    Meeting meeting{{}, count == 1};
    for (Position head = lowest, seen = 0; seen < Position(count); ++head) {
        if (!flag(head))
            continue;
        ++seen;
        Position row = head;
        while (rowEnd(row) <= boundary)
            row = rowEnd(row);
        if (meeting.rowStarts.empty() || meeting.rowStarts.back() != row)
            meeting.rowStarts.push_back(row);
    }
    return meeting;
}

// Walks the rows from the row start `from` and returns the start of the row that holds
// `boundary` (from <= boundary < lineEnd).
Position TextLayout::rowStartAtOrBefore(Position from, Position boundary, Position lineEnd) const {
    const Span bytes(*doc_, from, std::min(boundary + width_ + 2, lineEnd));
    if (!bytes.hasBlanks()) // every row before the one holding `boundary` is cut at the width
        return from + (boundary - from) / width_ * width_;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = at + bytes.row(at, width_);
        if (from + Position(next) > boundary)
            return from + Position(at);
        at = next;
    }
}

const std::vector<Position>& TextLayout::breaks(Position segStart, Position segEnd,
                                                Position lineEnd) const {
    dropStaleCaches();
    if (const auto* starts = breakCache_.find({segStart, segEnd}))
        return *starts;
    std::vector<Position> starts;
    // A row near the segment's end looks at the bytes past it as the whole line's wrap would.
    const Span bytes(*doc_, segStart, std::min(segEnd + width_ + 2, lineEnd));
    const auto n = std::size_t(segEnd - segStart);
    std::size_t i = 0;
    do {
        starts.push_back(segStart + Position(i));
        i += bytes.row(i, width_);
    } while (i < n);
    return breakCache_.emplace({segStart, segEnd}, std::move(starts));
}

VisualLine TextLayout::fromBreaks(Line line, Position lineEnd, const std::vector<Position>& starts,
                                  std::size_t i, Position segEnd) const {
    VisualLine vl;
    vl.start = starts[i];
    vl.end = i + 1 < starts.size() ? starts[i + 1] : segEnd;
    vl.line = line;
    vl.lineStart = doc_->lineStart(line);
    vl.lineEnd = lineEnd;
    return vl;
}

VisualLine TextLayout::lineAt(Position pos) const {
    pos = std::clamp<Position>(pos, 0, doc_->length());
    const Line line = doc_->lineOf(pos);
    const Position lineStart = doc_->lineStart(line);
    const Position lineEnd = doc_->lineEnd(line);
    if (width_ == 0)
        return {lineStart, lineEnd, line, lineStart, lineEnd};
    pos = std::min(pos, lineEnd); // a position inside a terminator shows at the line's end
    const Segment seg = segmentOf(lineStart, lineEnd, pos);
    const auto& starts = breaks(seg.start, seg.end, lineEnd);
    const auto i =
        std::size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
    return fromBreaks(line, lineEnd, starts, i, seg.end);
}

bool TextLayout::next(VisualLine& vl) const {
    if (width_ != 0 && vl.end < vl.lineEnd) {
        const Segment seg = segmentOf(vl.lineStart, vl.lineEnd, vl.end);
        const auto& starts = breaks(seg.start, seg.end, vl.lineEnd);
        const auto i =
            std::size_t(std::lower_bound(starts.begin(), starts.end(), vl.end) - starts.begin());
        vl = fromBreaks(vl.line, vl.lineEnd, starts, std::min(i, starts.size() - 1), seg.end);
        return true;
    }
    if (vl.line + 1 >= doc_->lineCount())
        return false;
    vl = lineAt(doc_->lineStart(vl.line + 1));
    return true;
}

bool TextLayout::prev(VisualLine& vl) const {
    if (width_ != 0 && vl.start > vl.lineStart) {
        const Position p = vl.start - 1;
        const Segment seg = segmentOf(vl.lineStart, vl.lineEnd, p);
        const auto& starts = breaks(seg.start, seg.end, vl.lineEnd);
        const auto i =
            std::size_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin() - 1);
        vl = fromBreaks(vl.line, vl.lineEnd, starts, i, seg.end);
        return true;
    }
    if (vl.line == Line(0))
        return false;
    vl = lineAt(doc_->lineEnd(vl.line - 1));
    return true;
}

VisualLine TextLayout::first() const {
    return lineAt(0);
}
VisualLine TextLayout::last() const {
    return lineAt(doc_->length());
}

Column TextLayout::segmentColumn(Position lineStart, Position lineEnd, Position segment) const {
    dropStaleCaches();
    auto* found = columnCache_.find(lineStart);
    auto& columns = found ? *found : columnCache_.emplace(lineStart, 1, Column(0));
    while (Position(columns.size()) <= segment) {
        const Position from = lineStart + Position(columns.size() - 1) * kSegmentBytes;
        const Position to = std::min(from + kSegmentBytes, lineEnd);
        columns.push_back(scanColumns(*doc_, columns.back(), from, to));
    }
    return columns[std::size_t(segment)];
}

Column TextLayout::columnOf(const VisualLine& vl, Position pos) const {
    pos = std::clamp(pos, vl.start, vl.end);
    if (width_ != 0 || vl.lineEnd - vl.lineStart <= kSegmentBytes)
        return scanColumns(*doc_, 0, vl.start, pos);
    const Position segment = (pos - vl.lineStart) / kSegmentBytes;
    const Position from = vl.lineStart + segment * kSegmentBytes;
    return scanColumns(*doc_, segmentColumn(vl.lineStart, vl.lineEnd, segment), from, pos);
}

std::pair<Position, Column> TextLayout::seekColumn(const VisualLine& vl, Column col) const {
    if (width_ != 0 || vl.lineEnd - vl.lineStart <= kSegmentBytes)
        return scanToColumn(*doc_, 0, vl.start, vl.end, col);
    // Skip whole segments whose start column is not past `col`.
    const Position segments = (vl.lineEnd - vl.lineStart + kSegmentBytes - 1) / kSegmentBytes;
    Position segment = 0;
    while (segment + 1 < segments && segmentColumn(vl.lineStart, vl.lineEnd, segment + 1) <= col)
        ++segment;
    const Position from = vl.lineStart + segment * kSegmentBytes;
    return scanToColumn(*doc_, segmentColumn(vl.lineStart, vl.lineEnd, segment), from, vl.end, col);
}

Position TextLayout::positionNear(const VisualLine& vl, double col) const {
    if (col <= 0)
        return vl.start;
    auto [p, c] = seekColumn(vl, Column(col));
    // The nearest boundary is the start of the cell holding `col` or one after it.
    Reader r(*doc_, p, vl.end);
    for (auto b = r.block(); !b.empty(); b = r.block()) {
        for (char ch : b) {
            const Column next = columnAfter(c, std::uint8_t(ch));
            if (col <= (double(c) + double(next)) / 2)
                return p;
            c = next;
            ++p;
        }
    }
    return vl.end;
}

Column TextLayout::width(const VisualLine& vl, bool exact) const {
    if (!exact && width_ == 0 && vl.lineEnd - vl.lineStart > kSegmentBytes) {
        dropStaleCaches();
        const Position segments = (vl.lineEnd - vl.lineStart) / kSegmentBytes;
        const auto* columns = columnCache_.find(vl.lineStart);
        if (!columns || Position(columns->size()) <= segments)
            return vl.lineEnd - vl.lineStart;
    }
    return columnOf(vl, vl.end);
}
