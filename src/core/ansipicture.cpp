// The checkpointed picture: readings resume from saved interpreter states, checked against a
// snapshot of the bytes read, and a reading after a change meets the one before it again.
#include "ansipicture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ansi {
namespace {

// Walks a snapshot's runs forward from any offset on (offsets asked for never go back).
class RunCursor {
public:
    explicit RunCursor(const ByteSnapshot& bytes) : runs_(bytes.runs()) {}
    // The bytes from `at` to the end of the run that holds it; none past the end.
    std::string_view at(Position at) {
        while (i_ < runs_.size() && start_ + Position(runs_[i_].size()) <= at)
            start_ += Position(runs_[i_++].size());
        return i_ < runs_.size() ? runs_[i_].substr(std::size_t(at - start_)) : std::string_view();
    }

private:
    const std::vector<std::string_view>& runs_;
    std::size_t i_ = 0;
    Position start_ = 0;
};

// Calls `span(before, now, at)` for each stretch where the old bytes from `at` and the
// document's from `at + shift` lie in one run each, from `from` up to `to`, and stops when it
// returns false. Stretches that are the very same memory (a piece the snapshot shares with
// the document) are passed as such: the caller need not read them.
template <typename Span>
void alongside(const ByteSnapshot& before, const Document& doc, Position from, Position to,
               Position shift, Span span) {
    RunCursor old(before);
    for (Position at = from; at < to;) {
        std::string_view a = old.at(at);
        std::string_view b = doc.chunk(at + shift);
        if (a.empty() || b.empty())
            return;
        const std::size_t n =
            std::size_t(std::min<Position>({Position(a.size()), Position(b.size()), to - at}));
        if (!span(a.substr(0, n), b.substr(0, n), at))
            return;
        at += Position(n);
    }
}

// The length of the longest common start of the old bytes and the document, up to `limit`.
Position commonStart(const ByteSnapshot& before, const Document& doc, Position limit) {
    Position same = std::min({limit, before.length(), doc.length()});
    alongside(before, doc, 0, same, 0, [&](std::string_view a, std::string_view b, Position at) {
        if (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size()) == 0)
            return true;
        same = at + (std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
        return false;
    });
    return same;
}

// Where the old bytes in [from, to) start to equal the document's bytes `shift` further on,
// to the end of that range: the byte after the last one that differs, or `from`.
Position commonEndFrom(const ByteSnapshot& before, const Document& doc, Position from, Position to,
                       Position shift) {
    if (to + shift > doc.length() || from + shift < 0)
        return to + 1; // not all there: no common end
    Position last = from;
    Position covered = from;
    alongside(before, doc, from, to, shift,
              [&](std::string_view a, std::string_view b, Position at) {
                  covered = at + Position(a.size());
                  if (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size()) == 0)
                      return true;
                  std::size_t i = a.size();
                  while (a[i - 1] == b[i - 1])
                      --i;
                  last = at + Position(i);
                  return true;
              });
    return covered == to ? last : to + 1;
}

} // namespace

std::optional<sauce::Record> sauceOf(const Document& doc) {
    const Position length = doc.length();
    const Position tail = std::min<Position>(length, Position(sauce::kMaxTail));
    return sauce::readSauceTail(doc.text(length - tail, tail), std::uint64_t(length));
}

Picture::Picture() : Picture(Limits{}) {}

Picture::Picture(Limits limits, std::pmr::memory_resource* memory)
    : limits_(limits), memory_(std::make_unique<SlabPool>(memory)),
      live_(Options{}, memory_.get()) {
    restart(Options{});
}

void Picture::restart(const Options& options) {
    // Every row goes, and with them the pool's memory.
    old_.reset();
    checkpoints_.clear();
    live_ = Interpreter(options, memory_.get());
    memory_->release();
    checkpoints_.push_back({0, 0, Interpreter(options, memory_.get()), std::nullopt});
    checkpointCost_ = 0;
    noMoreCheckpoints_ = false;
    live_ = checkpoints_.back().state;
    position_ = 0;
    complete_ = false;
}

void Picture::forgetBytes() {
    read_ = ByteSnapshot();
    haveRead_ = false;
}

void Picture::settle(Checkpoint& c) {
    if (c.pending) {
        c.state.screen().mergeOnto(*c.pending->base, c.pending->from, c.pending->shift);
        c.pending.reset();
    }
}

void Picture::resumeFrom(std::size_t keep) {
    while (checkpoints_.size() > keep + 1) {
        checkpointCost_ -= checkpoints_.back().cost;
        checkpoints_.pop_back();
    }
    // The kept checkpoint's rows written after it were counted against it; the reading from
    // it counts them again.
    Checkpoint& from = checkpoints_.back();
    checkpointCost_ -= std::exchange(from.cost, 0);
    settle(from);
    noMoreCheckpoints_ = false;
    live_ = from.state;
    live_.screen().takeCopiedBytes();
    position_ = from.offset;
    complete_ = false;
}

Position Picture::sync(const Document& doc) {
    sauce_ = sauceOf(doc);
    const Options options = optionsFor(sauce_ ? &*sauce_ : nullptr);
    const Position dataEnd = sauce_ ? Position(sauce_->start) : doc.length();
    spacing_ = std::max(limits_.spacing, dataEnd / kMaxCheckpoints + 1);
    readSinceSync_ = 0;
    old_.reset(); // a reading that had not met the one before it yet starts over from here
    if (options != live_.options() || !haveRead_) {
        restart(options);
        read_ = doc.snapshot(0, doc.length());
        haveRead_ = true;
        dataEnd_ = dataEnd;
        return 0;
    }
    const ByteSnapshot before = std::exchange(read_, doc.snapshot(0, doc.length()));
    const Position oldDataEnd = std::exchange(dataEnd_, dataEnd);
    const Position same = commonStart(before, doc, position_);
    if (same == position_ && position_ <= dataEnd) {
        // Everything read stands.
        complete_ = live_.ended() || position_ == dataEnd_;
        return position_;
    }
    // The last checkpoint whose bytes are all unchanged and still before the data's end.
    const Position validTo = std::min(same, dataEnd);
    const std::size_t keep =
        std::size_t(std::upper_bound(checkpoints_.begin(), checkpoints_.end(), validTo,
                                     [](Position o, const Checkpoint& c) { return o < c.offset; }) -
                    checkpoints_.begin() - 1);

    // The old reading can be met past the change where the bytes from an old checkpoint on
    // are the same, moved by the change's length, and it ends where the new one must end.
    const Position shift = doc.length() - before.length();
    const bool sameEnd =
        live_.ended() ? position_ + shift <= dataEnd : oldDataEnd + shift == dataEnd;
    OldReading o;
    if (sameEnd) {
        const Position lo = same + std::max<Position>(0, -shift);
        const Position tail =
            lo <= position_ ? commonEndFrom(before, doc, lo, position_, shift) : position_ + 1;
        for (std::size_t k = keep + 1; k < checkpoints_.size(); ++k)
            if (checkpoints_[k].offset >= std::max(tail, lo))
                o.checkpoints.push_back(std::move(checkpoints_[k]));
    }
    if (!o.checkpoints.empty()) {
        o.live = std::move(live_);
        o.position = position_;
        o.shift = shift;
        o.noMoreCheckpoints = noMoreCheckpoints_;
    }
    // This takes the moved-out checkpoints' cost off too; the meeting counts it again.
    resumeFrom(keep);
    if (!o.checkpoints.empty())
        old_ = std::move(o);
    return position_;
}

void Picture::addCheckpoint() {
    Checkpoint& last = checkpoints_.back();
    const std::int64_t copied = live_.screen().takeCopiedBytes();
    last.cost += copied;
    checkpointCost_ += copied;
    const std::int64_t table = live_.screen().tableBytes();
    if (int(checkpoints_.size()) >= kMaxCheckpoints)
        thin();
    if (checkpointCost_ + table > limits_.checkpointBytes ||
        int(checkpoints_.size()) >= kMaxCheckpoints) {
        noMoreCheckpoints_ = true;
        return;
    }
    checkpoints_.push_back({position_, table, live_, std::nullopt});
    checkpointCost_ += table;
}

void Picture::thin() {
    // Checkpoints made while the document was shorter are closer than the spacing now asks.
    std::size_t kept = 1;
    for (std::size_t k = 1; k < checkpoints_.size(); ++k) {
        if (k + 1 < checkpoints_.size() &&
            checkpoints_[k].offset - checkpoints_[kept - 1].offset < spacing_) {
            checkpointCost_ -= checkpoints_[k].cost;
            continue;
        }
        if (kept != k)
            checkpoints_[kept] = std::move(checkpoints_[k]);
        ++kept;
    }
    checkpoints_.resize(kept);
}

bool Picture::meetOldReading() {
    OldReading& o = *old_;
    while (o.next < o.checkpoints.size() && o.checkpoints[o.next].offset + o.shift < position_)
        ++o.next;
    if (o.next == o.checkpoints.size()) {
        old_.reset();
        return false;
    }
    const Checkpoint& at = o.checkpoints[o.next];
    if (at.offset + o.shift != position_)
        return false;
    if (!live_.convergesWith(at.state)) {
        ++o.next; // not here; perhaps at the next one
        return false;
    }

    // They meet: from here on the old reading did what this one would do.
    const Position from = at.offset; // in the old reading's offsets
    const Position shift = o.shift;
    auto base = std::make_shared<const Screen>(live_.screen());
    // A checkpoint here too when the next one would otherwise be too far from the last.
    const Position after = o.next + 1 < o.checkpoints.size()
                               ? o.checkpoints[o.next + 1].offset + shift
                               : o.position + shift;
    if (after - checkpoints_.back().offset > spacing_ && checkpoints_.back().offset != position_ &&
        !noMoreCheckpoints_)
        addCheckpoint();
    for (std::size_t k = o.next + 1; k < o.checkpoints.size(); ++k) {
        Checkpoint& c = o.checkpoints[k];
        if (c.pending && from < c.pending->from + c.pending->shift)
            settle(c); // it waits for an earlier meeting's screen: brought up to date first
        if (!c.pending)
            c.pending = Pending{base, from, shift};
        else // met at or after the meeting this one waits for: both come down to one
            c.pending = Pending{base, from - c.pending->shift, c.pending->shift + shift};
        c.offset += shift;
        if (int(checkpoints_.size()) >= kMaxCheckpoints)
            thin();
        if (int(checkpoints_.size()) < kMaxCheckpoints) {
            checkpointCost_ += c.cost;
            checkpoints_.push_back(std::move(c));
        }
    }
    o.live.screen().mergeOnto(*base, from, shift);
    live_ = std::move(o.live);
    live_.screen().takeCopiedBytes();
    position_ = o.position + shift;
    noMoreCheckpoints_ = noMoreCheckpoints_ || o.noMoreCheckpoints;
    old_.reset();
    return true;
}

bool Picture::advance(const Document& doc, Position maxBytes) {
    const Position stop = dataEnd_ - position_ > maxBytes ? position_ + maxBytes : dataEnd_;
    for (;;) {
        if (old_ && !live_.ended() && meetOldReading())
            continue;
        if (position_ >= stop || live_.ended())
            break;
        Position nextCheckpoint = checkpoints_.back().offset + spacing_;
        if (nextCheckpoint <= position_)
            nextCheckpoint = position_ + spacing_;
        Position until = noMoreCheckpoints_ ? stop : std::min(stop, nextCheckpoint);
        if (old_ && old_->next < old_->checkpoints.size()) {
            // The reading stops where it may meet the old one. When that is near, the next
            // checkpoint goes there rather than just before it, so that the checkpoint that
            // comes of a meeting is the one the next edit's reading meets at (a meeting at an
            // earlier one would have to bring the screens of all the later ones up to date).
            const Position meeting = old_->checkpoints[old_->next].offset + old_->shift;
            if (meeting > position_ && meeting <= checkpoints_.back().offset + 2 * spacing_) {
                nextCheckpoint = meeting;
                if (!noMoreCheckpoints_)
                    until = std::min(stop, nextCheckpoint);
            }
            if (meeting > position_)
                until = std::min(until, meeting);
        }
        std::string_view chunk = doc.chunk(position_);
        if (chunk.empty())
            break;
        if (Position(chunk.size()) > until - position_)
            chunk = chunk.substr(0, std::size_t(until - position_));
        live_.feed(chunk, position_);
        // After SUB nothing more is read.
        Position read = Position(chunk.size());
        if (live_.ended()) {
            const std::size_t sub = chunk.find('\x1a');
            read = sub == std::string_view::npos ? read : Position(sub) + 1;
        }
        position_ += read;
        readSinceSync_ += read;
        if (live_.ended())
            continue;
        if (old_ && meetOldReading())
            continue;
        if (position_ == nextCheckpoint && !noMoreCheckpoints_)
            addCheckpoint();
    }
    complete_ = live_.ended() || position_ >= dataEnd_;
    if (complete_)
        old_.reset();
    return complete_;
}

void Picture::update(const Document& doc) {
    sync(doc);
    advance(doc);
}

std::optional<Interpreter> Picture::stateBefore(const Document& doc, Position offset) const {
    if (offset < 0 || offset > position_)
        return std::nullopt;
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset,
                                  [](Position o, const Checkpoint& c) { return o < c.offset; });
    const Checkpoint& from = *(after - 1); // the first checkpoint is at 0
    Interpreter state = from.state;
    for (Position pos = from.offset; pos < offset && !state.ended();) {
        std::string_view chunk = doc.chunk(pos);
        if (chunk.empty())
            break;
        if (Position(chunk.size()) > offset - pos)
            chunk = chunk.substr(0, std::size_t(offset - pos));
        state.feed(chunk, pos);
        pos += Position(chunk.size());
    }
    return state;
}

std::optional<CellPosition> Picture::cellOf(const Document& doc, Position offset) const {
    if (offset >= position_)
        return std::nullopt;
    const std::optional<Interpreter> state = stateBefore(doc, offset);
    if (!state || state->ended())
        return std::nullopt;
    CellPosition at{state->cursorRow(), state->cursorColumn()};
    if (at.column == screen().width()) // the glyph goes to the next row
        at = {std::min(at.row + 1, maxRows(screen().width()) - 1), 0};
    const Cell& cell = screen().at(at.row, at.column);
    if (cell.offset != offset || (cell.flags & kErased))
        return std::nullopt; // not drawn (a sequence, a line break), or drawn over since
    return at;
}

std::optional<int> Picture::rowAt(const Document& doc, Position offset) const {
    const std::optional<Interpreter> state = stateBefore(doc, std::min(offset, position_));
    if (!state || screen().height() == 0)
        return std::nullopt;
    return std::min(state->cursorRow(), screen().height() - 1);
}

} // namespace ansi
