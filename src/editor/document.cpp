// Stand-in implementation: a plain string with the line index rebuilt on demand. Correct,
// not fast; replaced by the real buffer, line index and undo history.
#include "document.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct Document::Impl {
    std::string bytes;
    mutable std::vector<Position> starts;
    mutable bool dirty = true;
    LineBreak lineBreak = LineBreak::CrLf;
    struct Edit {
        bool insert;
        Position pos;
        std::string bytes;
    };
    struct Step {
        std::vector<Edit> edits;
    };
    std::vector<Step> undo, redo;
    int group = 0;
    bool typing = false;
    std::uint64_t revision = 0;

    void index() const {
        if (!dirty)
            return;
        starts.assign(1, 0);
        const Position n = Position(bytes.size());
        for (Position i = 0; i < n; ++i) {
            if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == n || bytes[i + 1] != '\n')))
                starts.push_back(i + 1);
        }
        dirty = false;
    }
    void record(Edit e) {
        redo.clear();
        if (group > 0 && !undo.empty() && openGroup) {
            undo.back().edits.push_back(std::move(e));
            return;
        }
        if (group == 0 && typing && !undo.empty() && undo.back().edits.size() == 1) {
            Edit& last = undo.back().edits.back();
            if (e.insert && last.insert && e.pos == last.pos + Position(last.bytes.size())) {
                last.bytes += e.bytes;
                return;
            }
            if (!e.insert && !last.insert && e.bytes.size() == 1) {
                if (e.pos == last.pos) { // Delete key
                    last.bytes += e.bytes;
                    return;
                }
                if (e.pos + 1 == last.pos) { // Backspace
                    last.bytes.insert(0, e.bytes);
                    last.pos = e.pos;
                    return;
                }
            }
        }
        undo.push_back(Step{{std::move(e)}});
        openGroup = group > 0;
        typing = group == 0;
    }
    bool openGroup = false;
};

Document::Document() : d(std::make_unique<Impl>()) {}
Document::Document(std::unique_ptr<char[]> bytes, Position size) : Document() {
    d->bytes.assign(bytes.get(), std::size_t(size));
    auto p = d->bytes.find_first_of("\r\n");
    if (p != std::string::npos)
        d->lineBreak = d->bytes[p] == '\n'                                  ? LineBreak::Lf
                       : (p + 1 < d->bytes.size() && d->bytes[p + 1] == '\n') ? LineBreak::CrLf
                                                                              : LineBreak::Cr;
}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Position Document::length() const { return Position(d->bytes.size()); }
std::uint8_t Document::at(Position pos) const { return std::uint8_t(d->bytes[pos]); }
void Document::copy(Position start, Position count, char* out) const {
    std::memcpy(out, d->bytes.data() + start, std::size_t(count));
}
std::string Document::text(Position start, Position count) const {
    return d->bytes.substr(std::size_t(start), std::size_t(count));
}
std::string Document::bytes() const { return d->bytes; }

void Document::insert(Position pos, std::string_view bytes) {
    if (bytes.empty())
        return;
    d->record({true, pos, std::string(bytes)});
    d->bytes.insert(std::size_t(pos), bytes);
    d->dirty = true;
    ++d->revision;
}
void Document::erase(Position pos, Position count) {
    if (count <= 0)
        return;
    d->record({false, pos, d->bytes.substr(std::size_t(pos), std::size_t(count))});
    d->bytes.erase(std::size_t(pos), std::size_t(count));
    d->dirty = true;
    ++d->revision;
}

Line Document::lineCount() const {
    d->index();
    return Line(d->starts.size());
}
Line Document::lineOf(Position pos) const {
    d->index();
    return Line(std::upper_bound(d->starts.begin(), d->starts.end(), pos) - d->starts.begin()) - 1;
}
Position Document::lineStart(Line line) const {
    d->index();
    return d->starts[std::size_t(line)];
}
Position Document::lineEnd(Line line) const { return lineStart(line) + 0 + [&] {
        Position next = line + 1 < lineCount() ? lineStart(line + 1) : length();
        return next - lineStart(line) - terminatorLength(line);
    }();
}
int Document::terminatorLength(Line line) const {
    if (line + 1 >= lineCount())
        return 0;
    Position next = lineStart(line + 1);
    if (d->bytes[next - 1] == '\n' && next - 2 >= lineStart(line) && d->bytes[next - 2] == '\r')
        return 2;
    return 1;
}

LineBreak Document::lineBreak() const { return d->lineBreak; }
std::string_view Document::lineBreakBytes() const {
    switch (d->lineBreak) {
    case LineBreak::Lf: return "\n";
    case LineBreak::Cr: return "\r";
    default: return "\r\n";
    }
}

bool Document::canUndo() const { return !d->undo.empty(); }
bool Document::canRedo() const { return !d->redo.empty(); }
Document::Range Document::undo() {
    Range r{0, 0};
    if (d->undo.empty())
        return r;
    Impl::Step s = std::move(d->undo.back());
    d->undo.pop_back();
    for (auto it = s.edits.rbegin(); it != s.edits.rend(); ++it) {
        if (it->insert) {
            d->bytes.erase(std::size_t(it->pos), it->bytes.size());
            r = {it->pos, 0};
        } else {
            d->bytes.insert(std::size_t(it->pos), it->bytes);
            r = {it->pos, Position(it->bytes.size())};
        }
    }
    d->redo.push_back(std::move(s));
    d->dirty = true;
    d->typing = false;
    ++d->revision;
    return r;
}
Document::Range Document::redo() {
    Range r{0, 0};
    if (d->redo.empty())
        return r;
    Impl::Step s = std::move(d->redo.back());
    d->redo.pop_back();
    for (auto& e : s.edits) {
        if (e.insert) {
            d->bytes.insert(std::size_t(e.pos), e.bytes);
            r = {e.pos, Position(e.bytes.size())};
        } else {
            d->bytes.erase(std::size_t(e.pos), e.bytes.size());
            r = {e.pos, 0};
        }
    }
    d->undo.push_back(std::move(s));
    d->dirty = true;
    d->typing = false;
    ++d->revision;
    return r;
}
void Document::beginUndoGroup() {
    if (d->group++ == 0)
        d->openGroup = false;
}
void Document::endUndoGroup() {
    if (--d->group == 0) {
        d->openGroup = false;
        d->typing = false;
    }
}
void Document::endTypingRun() { d->typing = false; }
void Document::clearUndoHistory() {
    d->undo.clear();
    d->redo.clear();
    d->typing = false;
}
std::uint64_t Document::revision() const { return d->revision; }
bool Document::check() const { return true; }
