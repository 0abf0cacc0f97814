#include "textlayout.h"

#include <algorithm>
#include <cstring>
#include <set>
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

// The column after the bytes [from, to), starting at column `col`.
Column scanColumns(const Document& doc, Column col, Position from, Position to) {
    Reader r(doc, from, to);
    for (auto b = r.block(); !b.empty(); b = r.block())
        col = columnAfter(col, b.data(), b.size());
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
        tabs_ = !view_.empty() && std::memchr(view_.data(), '\t', view_.size()) != nullptr;
    }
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
};

constexpr std::size_t kBreakCacheSize = 8;
constexpr std::size_t kColumnCacheSize = 4;
constexpr std::size_t kAnchorCacheSize = 4;

} // namespace

TextLayout::TextLayout(const Document* document) : doc_(document) {}

void TextLayout::setDocument(const Document* document) {
    doc_ = document;
    breakCache_.clear();
    columnCache_.clear();
    anchorCache_.clear();
    cacheDocument_ = document;
    cacheRevision_ = document->revision();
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
    columnCache_.remove_if([&](const ColumnCache& c) { return c.lineStart > pos; });
    for (ColumnCache& c : columnCache_) {
        const auto keep = std::size_t((pos - c.lineStart) / kSegmentBytes) + 1;
        if (c.columns.size() > keep)
            c.columns.resize(keep);
    }
    // An anchor depends on the bytes up to just past a row's width beyond its segment start.
    anchorCache_.remove_if([&](const AnchorCache& c) { return c.lineStart > pos; });
    for (AnchorCache& c : anchorCache_) {
        const auto keep = std::size_t(
            std::max<Position>((pos - c.lineStart - width_ - 2) / kSegmentBytes + 1, 1));
        if (c.anchors.size() > keep)
            c.anchors.resize(keep);
    }
    cacheRevision_ = doc_->revision();
}

void TextLayout::dropStaleCaches() const {
    if (cacheDocument_ != doc_ || cacheRevision_ != doc_->revision()) {
        breakCache_.clear();
        columnCache_.clear();
        anchorCache_.clear();
        cacheDocument_ = doc_;
        cacheRevision_ = doc_->revision();
    }
}

// Segment k of a long line holds the rows that start in [anchor k, anchor k+1); its
// anchor lies within a row's width before the segment's first byte.
TextLayout::Segment TextLayout::segmentOf(Position ls, Position le, Position pos) const {
    if (le - ls <= kSegmentBytes)
        return {ls, le};
    const Position segments = (le - ls + kSegmentBytes - 1) / kSegmentBytes;
    // pos lies at or after the anchor of the segment it falls in, and may already belong
    // to the next segment's first row.
    const Position k = std::min((pos - ls) / kSegmentBytes, segments - 1);
    if (k + 1 == segments)
        return {anchor(ls, le, k), le};
    const Position nextStart = anchor(ls, le, k + 1);
    if (pos >= nextStart)
        return {nextStart, k + 2 < segments ? anchor(ls, le, k + 2) : le};
    return {anchor(ls, le, k), nextStart};
}

// The start of the row that holds byte ls + k * kSegmentBytes (k >= 0).
Position TextLayout::anchor(Position ls, Position le, Position k) const {
    if (k == 0)
        return ls;
    dropStaleCaches();
    auto it = std::find_if(anchorCache_.begin(), anchorCache_.end(),
                           [&](const AnchorCache& c) { return c.lineStart == ls; });
    if (it == anchorCache_.end()) {
        anchorCache_.push_front({ls, {ls}});
        if (anchorCache_.size() > kAnchorCacheSize)
            anchorCache_.pop_back();
    } else {
        anchorCache_.splice(anchorCache_.begin(), anchorCache_, it);
    }
    auto& anchors = anchorCache_.front().anchors;
    if (Position(anchors.size()) <= k)
        anchors.resize(std::size_t(k + 1), -1);
    if (anchors[std::size_t(k)] >= 0)
        return anchors[std::size_t(k)];

    // Walking one segment from the anchor before is cheaper than looking back, if known.
    const Position boundary = ls + k * kSegmentBytes;
    Position found = anchors[std::size_t(k - 1)] >= 0
                         ? -1
                         : meetingRowStart(le, boundary - kSegmentBytes, boundary);
    if (found < 0) {
        // The rows from different starts never met: walk from the nearest anchor known.
        Position j = k - 1;
        while (anchors[std::size_t(j)] < 0)
            --j;
        for (; j < k; ++j)
            anchors[std::size_t(j + 1)] =
                rowStartAtOrBefore(anchors[std::size_t(j)], ls + (j + 1) * kSegmentBytes, le);
        found = anchors[std::size_t(k)];
    }
    anchors[std::size_t(k)] = found;
    return found;
}

// Follows the rows from every start in [from, from + width] at once, always stepping the
// one furthest behind, until one of them passes `boundary`. If by then all have met, the
// row they share there is the one any row sequence reaching `from` comes to, and its start
// is returned; otherwise -1.
Position TextLayout::meetingRowStart(Position le, Position from, Position boundary) const {
    const Span bytes(*doc_, from, std::min(boundary + width_ + 2, le));
    const auto rowEnd = [&](Position at) {
        return at + Position(bytes.row(std::size_t(at - from), width_));
    };
    std::set<Position> heads;
    for (Position p = from; p <= std::min(from + width_, le - 1); ++p)
        heads.insert(p);
    for (;;) {
        const Position at = *heads.begin();
        heads.erase(heads.begin());
        const Position next = rowEnd(at);
        if (next > boundary)
            return heads.empty() ? at : -1;
        heads.insert(next);
    }
}

// Walks the rows from the row start `from` and returns the start of the row that holds
// `boundary` (from <= boundary < lineEnd).
Position TextLayout::rowStartAtOrBefore(Position from, Position boundary, Position le) const {
    const Span bytes(*doc_, from, std::min(boundary + width_ + 2, le));
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = at + bytes.row(at, width_);
        if (from + Position(next) > boundary)
            return from + Position(at);
        at = next;
    }
}

const std::vector<Position>& TextLayout::breaks(Position segStart, Position segEnd,
                                                Position le) const {
    dropStaleCaches();
    for (auto it = breakCache_.begin(); it != breakCache_.end(); ++it) {
        if (it->segStart == segStart && it->segEnd == segEnd) {
            breakCache_.splice(breakCache_.begin(), breakCache_, it);
            return breakCache_.front().starts;
        }
    }
    BreakCache entry{segStart, segEnd, {}};
    // A row near the segment's end looks at the bytes past it as the whole line's wrap would.
    const Span bytes(*doc_, segStart, std::min(segEnd + width_ + 2, le));
    const auto n = std::size_t(segEnd - segStart);
    std::size_t i = 0;
    do {
        entry.starts.push_back(segStart + Position(i));
        i += bytes.row(i, width_);
    } while (i < n);
    breakCache_.push_front(std::move(entry));
    if (breakCache_.size() > kBreakCacheSize)
        breakCache_.pop_back();
    return breakCache_.front().starts;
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
    const Position ls = doc_->lineStart(line);
    const Position le = doc_->lineEnd(line);
    if (width_ == 0)
        return {ls, le, line, ls, le};
    pos = std::min(pos, le); // a position inside a terminator shows at the line's end
    const Segment seg = segmentOf(ls, le, pos);
    const auto& starts = breaks(seg.start, seg.end, le);
    const auto i =
        std::size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
    return fromBreaks(line, le, starts, i, seg.end);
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

Column TextLayout::segmentColumn(Position ls, Position le, Position k) const {
    dropStaleCaches();
    auto it = std::find_if(columnCache_.begin(), columnCache_.end(),
                           [&](const ColumnCache& c) { return c.lineStart == ls; });
    if (it == columnCache_.end()) {
        columnCache_.push_front({ls, {0}});
        if (columnCache_.size() > kColumnCacheSize)
            columnCache_.pop_back();
    } else {
        columnCache_.splice(columnCache_.begin(), columnCache_, it);
    }
    auto& columns = columnCache_.front().columns;
    while (Position(columns.size()) <= k) {
        const Position j = Position(columns.size()) - 1;
        const Position from = ls + j * kSegmentBytes;
        const Position to = std::min(from + kSegmentBytes, le);
        columns.push_back(scanColumns(*doc_, columns.back(), from, to));
    }
    return columns[std::size_t(k)];
}

Column TextLayout::columnOf(const VisualLine& vl, Position pos) const {
    pos = std::clamp(pos, vl.start, vl.end);
    if (width_ != 0 || vl.lineEnd - vl.lineStart <= kSegmentBytes)
        return scanColumns(*doc_, 0, vl.start, pos);
    const Position k = (pos - vl.lineStart) / kSegmentBytes;
    const Position from = vl.lineStart + k * kSegmentBytes;
    return scanColumns(*doc_, segmentColumn(vl.lineStart, vl.lineEnd, k), from, pos);
}

std::pair<Position, Column> TextLayout::seekColumn(const VisualLine& vl, Column col) const {
    if (width_ != 0 || vl.lineEnd - vl.lineStart <= kSegmentBytes)
        return scanToColumn(*doc_, 0, vl.start, vl.end, col);
    // Skip whole segments whose start column is not past `col`.
    const Position segments = (vl.lineEnd - vl.lineStart + kSegmentBytes - 1) / kSegmentBytes;
    Position k = 0;
    while (k + 1 < segments && segmentColumn(vl.lineStart, vl.lineEnd, k + 1) <= col)
        ++k;
    const Position from = vl.lineStart + k * kSegmentBytes;
    return scanToColumn(*doc_, segmentColumn(vl.lineStart, vl.lineEnd, k), from, vl.end, col);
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
        auto it = std::find_if(columnCache_.begin(), columnCache_.end(),
                               [&](const ColumnCache& c) { return c.lineStart == vl.lineStart; });
        if (it == columnCache_.end() || Position(it->columns.size()) <= segments)
            return vl.lineEnd - vl.lineStart;
    }
    return columnOf(vl, vl.end);
}
