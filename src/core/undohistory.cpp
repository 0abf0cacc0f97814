/*
 * Records each edit as one action in parallel arrays, with the bytes of ordinary actions appended
 * to one string and those of long erases kept as snapshots in held_, sorted by action. Each record
 * first drops the redo actions, then either grows the last action through coalesce() while a run
 * is open or appends a new one through add(). Groups decide kStartsStep: inside an open group only
 * its first action starts a step. reserve() lets a caller allocate beforehand, and check()
 * verifies the invariants the other methods keep.
 */
#include "undohistory.h"

#include <algorithm>

namespace {

// What one key press erases: a byte, or a whole CR LF line break.
bool isKeyErase(std::string_view bytes) {
    return bytes.size() == 1 || bytes == "\r\n";
}

} // namespace

void UndoHistory::reserve(Position actions, Position bytes, Position held) {
    // The redo actions past current_ are dropped before any new record, so only current_ + actions
    // slots are needed.
    const std::size_t n = std::size_t(current_ + actions);
    const auto room = [n](auto& v) {
        if (v.capacity() < n)
            v.reserve(std::max(n, 2 * v.capacity()));
    };
    room(flags_);
    room(position_);
    room(length_);
    room(offset_);
    // The bytes of the redo steps go at the first record.
    const Position keptText =
        current_ < count() ? offset_[std::size_t(current_)] : Position(text_.size());
    if (text_.capacity() < std::size_t(keptText + bytes))
        text_.reserve(std::size_t(keptText + bytes));
    // Held entries of actions before current_ survive dropRedo(); the new ones come after them.
    const std::size_t h = std::size_t(heldFrom(current_) - held_.begin() + held);
    if (held_.capacity() < h)
        held_.reserve(std::max(h, 2 * held_.capacity()));
}

std::vector<UndoHistory::Held>::const_iterator UndoHistory::heldFrom(Position n) const {
    // partition_point is valid because held_ is sorted by action.
    return std::partition_point(held_.begin(), held_.end(),
                                [n](const Held& h) { return h.action < n; });
}

const ByteSnapshot& UndoHistory::held(Position i) const {
    // Each held action has exactly one entry in held_, so for a held i this is its own entry.
    return heldFrom(i)->bytes;
}

void UndoHistory::recordInsert(Position pos, std::string_view bytes) {
    dropRedo();
    // coalesce() reads action current_ - 1, hence current_ > 0. runOpen_ is false after endRun()
    // and at group edges, which forces a new action.
    if (runOpen_ && current_ > 0 && coalesce(false, pos, bytes))
        return;
    std::copy(bytes.begin(), bytes.end(), add(false, pos, Position(bytes.size()), false));
}

void UndoHistory::recordErase(Position pos, std::string_view bytes) {
    dropRedo();
    if (runOpen_ && current_ > 0 && coalesce(true, pos, bytes))
        return;
    std::copy(bytes.begin(), bytes.end(),
              add(true, pos, Position(bytes.size()), isKeyErase(bytes)));
}

void UndoHistory::recordLongErase(Position pos, ByteSnapshot bytes) {
    dropRedo();
    // count() before the push is the new action's index. Its offset is the current end of text_,
    // and it adds no bytes there, so the offsets stay contiguous.
    held_.push_back({count(), std::move(bytes)});
    const std::uint8_t f = kErase | kHeld | (groupDepth_ == 0 || !groupStarted_ ? kStartsStep : 0);
    if (groupDepth_ > 0)
        groupStarted_ = true;
    flags_.push_back(f);
    position_.push_back(pos);
    length_.push_back(held_.back().bytes.length());
    offset_.push_back(Position(text_.size()));
    current_ = count();
    runOpen_ = true;
    // An overtype joins a later one only if overtypeEnded() is called again after this.
    overtypeEnd_ = -1;
}

// A new edit drops what could have been redone.
void UndoHistory::dropRedo() {
    if (current_ == count())
        return;
    const std::size_t n = std::size_t(current_);
    // Held redo actions own no bytes in text_, so cutting at the first redo offset removes exactly
    // the redo bytes.
    text_.resize(std::size_t(offset_[n]));
    held_.erase(heldFrom(current_), held_.end());
    flags_.resize(n);
    position_.resize(n);
    length_.resize(n);
    offset_.resize(n);
}

// Appends a new action and returns the room for its bytes.
char* UndoHistory::add(bool erase, Position pos, Position count, bool keyErase) {
    const bool startsStep = groupDepth_ == 0 || !groupStarted_;
    if (groupDepth_ > 0)
        groupStarted_ = true;
    std::uint8_t f = 0;
    if (erase)
        f |= kErase | (keyErase ? kSmall : 0);
    if (startsStep)
        f |= kStartsStep;
    const Position offset = Position(text_.size());
    // resize may reallocate, so the returned pointer is taken from data() only at the end.
    text_.resize(text_.size() + std::size_t(count));
    flags_.push_back(f);
    position_.push_back(pos);
    length_.push_back(count);
    offset_.push_back(offset);
    current_ = this->count();
    runOpen_ = true;
    overtypeEnd_ = -1;
    return text_.data() + offset;
}

// Grows the last action by this edit when it continues it: an insert right after the last
// insert; a key erase at the same place as the last (Delete) or just before it (Backspace).
bool UndoHistory::coalesce(bool erase, Position pos, std::string_view bytes) {
    const std::size_t last = std::size_t(current_ - 1);
    const std::uint8_t f = flags_[last];
    if (f & kHeld)
        return false;
    const Position n = Position(bytes.size());
    if (!erase) {
        // An insert at 10 of length 3 continues only with an insert at 13.
        if ((f & kErase) || pos != position_[last] + length_[last])
            return false;
        text_.append(bytes);
        length_[last] += n;
        return true;
    }
    // Only a one-key erase grows an action that began as one; kSmall is set only by add().
    if (!(f & kErase) || !(f & kSmall) || !isKeyErase(bytes))
        return false;
    // Delete erases at the same place, since the following text moved left; the position stays.
    if (pos == position_[last] && !(f & kBackward)) {
        flags_[last] |= kForward;
        text_.append(bytes);
        length_[last] += n;
        return true;
    }
    // Backspace erases bytes ending where the run starts: run at 10, erasing byte 9 gives 9 + 1 =
    // 10.
    if (pos + n == position_[last] && !(f & kForward)) {
        // Backspace prepends; storing the run reversed turns that into an append.
        if (!(f & kBackward)) {
            // The last action's bytes end text_, because the redo bytes were dropped, so reversing
            // them up to end() touches nothing else.
            std::reverse(text_.begin() + offset_[last], text_.end());
            flags_[last] |= kBackward;
        }
        for (auto b = bytes.rbegin(); b != bytes.rend(); ++b) // push_back: no temporary
            text_.push_back(*b);
        length_[last] += n;
        position_[last] = pos;
        return true;
    }
    return false;
}

void UndoHistory::beginGroup() {
    // Only the outermost group resets these, so nested groups stay within one step.
    if (groupDepth_++ == 0) {
        groupStarted_ = false;
        runOpen_ = false;
    }
}

void UndoHistory::endGroup() {
    // An unmatched endGroup() leaves the depth at 0.
    if (groupDepth_ > 0 && --groupDepth_ == 0)
        runOpen_ = false;
}

void UndoHistory::beginOvertype(Position pos) {
    // Joining needs no redo, so the step before is the last one. Setting groupStarted_ keeps this
    // group's first action from starting a step.
    const bool joins = groupDepth_ == 0 && pos == overtypeEnd_ && canUndo() && !canRedo();
    beginGroup();
    groupStarted_ = groupStarted_ || joins;
}

void UndoHistory::clear() {
    flags_ = {};
    position_ = {};
    length_ = {};
    offset_ = {};
    text_ = {};
    held_ = {};
    current_ = 0;
    runOpen_ = false;
    groupStarted_ = false;
    // groupDepth_ is kept, so the destructors of open Group objects stay balanced.
    overtypeEnd_ = -1;
}

UndoHistory::Action UndoHistory::action(Position i) const {
    const std::uint8_t f = flags_[std::size_t(i)];
    return {!(f & kErase),   bool(f & kStartsStep),     bool(f & kBackward),
            bool(f & kHeld), position_[std::size_t(i)], length_[std::size_t(i)]};
}

std::string_view UndoHistory::bytes(Position i, std::string& scratch) const {
    const std::size_t k = std::size_t(i);
    const std::string_view stored(text_.data() + offset_[k], std::size_t(length_[k]));
    if (!(flags_[k] & kBackward))
        return stored;
    // Backward runs are stored reversed, and reverse_copy restores document order.
    scratch.resize(stored.size()); // within its capacity when the caller reserved it
    std::reverse_copy(stored.begin(), stored.end(), scratch.begin());
    return scratch;
}

bool UndoHistory::check() const {
    const std::size_t n = flags_.size();
    if (position_.size() != n || length_.size() != n || offset_.size() != n)
        return false;
    if (current_ < 0 || current_ > Position(n) || groupDepth_ < 0)
        return false;
    if (n > 0 && !(flags_[0] & kStartsStep))
        return false;
    Position offset = 0, held = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t f = flags_[i];
        if (length_[i] <= 0 || position_[i] < 0)
            return false;
        // Offsets must be contiguous; held actions add nothing to the running offset.
        if (offset_[i] != offset)
            return false;
        if (f & kHeld) {
            if (!(f & kErase) || (f & (kBackward | kForward | kSmall)) ||
                held >= Position(held_.size()) || held_[std::size_t(held)].action != Position(i) ||
                held_[std::size_t(held)].bytes.length() != length_[i])
                return false;
            ++held;
            continue;
        }
        if ((f & (kBackward | kForward)) == (kBackward | kForward))
            return false;
        if ((f & (kBackward | kForward | kSmall)) && !(f & kErase))
            return false;
        // A direction flag requires a one-key erase, and only an erase may carry one.
        if ((f & (kBackward | kForward)) && !(f & kSmall))
            return false;
        offset += length_[i];
    }
    // Every byte of text_ and every held_ entry must belong to an action.
    return offset == Position(text_.size()) && held == Position(held_.size());
}
