// The checkpointed picture: readings resume from saved interpreter states, validated by
// hashes of the bytes between them.
#include "ansipicture.h"

#include <algorithm>
#include <utility>

namespace ansi {
namespace {

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;

// FNV-1a, a byte at a time: the same whatever pieces the bytes come in.
std::uint64_t hashOn(std::uint64_t h, std::string_view bytes) {
    for (const char c : bytes) {
        h ^= std::uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t hashRange(const Document& doc, Position from, Position to) {
    std::uint64_t h = kHashStart;
    while (from < to) {
        std::string_view chunk = doc.chunk(from);
        if (chunk.empty())
            break;
        if (Position(chunk.size()) > to - from)
            chunk = chunk.substr(0, std::size_t(to - from));
        h = hashOn(h, chunk);
        from += Position(chunk.size());
    }
    return h;
}

} // namespace

std::optional<sauce::Record> sauceOf(const Document& doc) {
    const Position length = doc.length();
    const Position tail = std::min<Position>(length, Position(sauce::kMaxTail));
    return sauce::readSauceTail(doc.text(length - tail, tail), std::uint64_t(length));
}

Picture::Picture() : Picture(Limits{}) {}

Picture::Picture(Limits limits) : limits_(limits) {
    restart(Options{});
}

void Picture::restart(const Options& options) {
    checkpoints_.clear();
    checkpoints_.push_back({0, kHashStart, 0, Interpreter(options)});
    checkpointCost_ = 0;
    noMoreCheckpoints_ = false;
    live_ = checkpoints_.back().state;
    position_ = 0;
    hash_ = kHashStart;
    complete_ = false;
}

void Picture::dropAfter(std::size_t keep) {
    while (checkpoints_.size() > keep) {
        checkpointCost_ -= checkpoints_.back().cost;
        checkpoints_.pop_back();
    }
    // The last kept checkpoint's rows written after it were counted against it; the reading
    // from it counts them again.
    checkpointCost_ -= std::exchange(checkpoints_.back().cost, 0);
    noMoreCheckpoints_ = false;
    live_ = checkpoints_.back().state;
    live_.screen().takeCopies();
    position_ = checkpoints_.back().offset;
    hash_ = kHashStart;
    complete_ = false;
}

Position Picture::sync(const Document& doc) {
    sauce_ = sauceOf(doc);
    const Options options = optionsFor(sauce_ ? &*sauce_ : nullptr);
    const Position dataEnd = sauce_ ? Position(sauce_->start) : doc.length();
    spacing_ = std::max(limits_.spacing, dataEnd / kMaxCheckpoints + 1);
    if (options != live_.options()) {
        restart(options);
        dataEnd_ = dataEnd;
        return 0;
    }
    // The first checkpoint whose bytes changed; the one before it is where to read from.
    std::size_t valid = 1;
    while (valid < checkpoints_.size()) {
        const Checkpoint& c = checkpoints_[valid];
        if (c.offset > dataEnd ||
            hashRange(doc, checkpoints_[valid - 1].offset, c.offset) != c.hash)
            break;
        ++valid;
    }
    if (valid == checkpoints_.size()) {
        // All checkpoints stand: so does the reading since the last one when its bytes are
        // unchanged and still before the data's end.
        if (position_ <= dataEnd &&
            hashRange(doc, checkpoints_.back().offset, position_) == hash_) {
            dataEnd_ = dataEnd;
            complete_ = live_.ended() || position_ == dataEnd_;
            return position_;
        }
    }
    dataEnd_ = dataEnd;
    dropAfter(valid);
    return position_;
}

bool Picture::advance(const Document& doc, Position maxBytes) {
    const Position stop = dataEnd_ - position_ > maxBytes ? position_ + maxBytes : dataEnd_;
    while (position_ < stop && !live_.ended()) {
        const Position nextCheckpoint =
            noMoreCheckpoints_ ? stop : checkpoints_.back().offset + spacing_;
        std::string_view chunk = doc.chunk(position_);
        if (chunk.empty())
            break;
        const Position until = std::min(stop, nextCheckpoint);
        if (Position(chunk.size()) > until - position_)
            chunk = chunk.substr(0, std::size_t(until - position_));
        live_.feed(chunk, position_);
        // After SUB nothing more is read: hash only up to it.
        Position read = Position(chunk.size());
        if (live_.ended()) {
            const std::size_t sub = chunk.find('\x1a');
            read = sub == std::string_view::npos ? read : Position(sub) + 1;
        }
        hash_ = hashOn(hash_, chunk.substr(0, std::size_t(read)));
        position_ += read;
        if (position_ == nextCheckpoint && !live_.ended() && !noMoreCheckpoints_) {
            Checkpoint& last = checkpoints_.back();
            const std::int64_t rowsCopied = live_.screen().takeCopies();
            last.cost += rowsCopied * live_.screen().width() * std::int64_t(sizeof(Cell));
            checkpointCost_ += last.cost;
            const std::int64_t table =
                std::int64_t(live_.screen().height()) * std::int64_t(sizeof(void*) * 2);
            if (checkpointCost_ + table > limits_.checkpointBytes ||
                int(checkpoints_.size()) >= kMaxCheckpoints) {
                noMoreCheckpoints_ = true;
                continue;
            }
            checkpoints_.push_back({position_, hash_, table, live_});
            checkpointCost_ += table;
            hash_ = kHashStart;
        }
    }
    complete_ = live_.ended() || position_ >= dataEnd_;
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
    if (screen().at(at.row, at.column).offset != offset)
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
