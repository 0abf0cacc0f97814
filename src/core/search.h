// Finding a string of bytes in a document. The bytes are searched where they are stored,
// piece by piece at memory speed, without copying the document; only the few bytes around
// each piece boundary are copied, so a match across pieces is found as well. Without
// matching case, A-Z and a-z match each other and no other byte folds. Plain C++: no Qt.
#pragma once

#include "document.h"

#include <optional>
#include <string>
#include <string_view>

namespace search {

// The first (or last) match of `needle` that starts in [begin, end) and lies wholly in the
// document; nothing for an empty needle.
std::optional<Position> firstIn(const Document& doc, std::string_view needle, bool matchCase,
                                Position begin, Position end);
std::optional<Position> lastIn(const Document& doc, std::string_view needle, bool matchCase,
                               Position begin, Position end);

// The first match in a contiguous block of bytes; for the benchmark and the above.
const char* findInBlock(const char* bytes, std::size_t count, std::string_view needle,
                        bool matchCase);

} // namespace search

// One search of the whole document from a place, forwards (the first match starting at or
// after it) or backwards (the last match starting before it), wrapping around the
// document's end once. It runs in steps that each look at a bounded number of start
// positions, so a caller on the GUI thread can handle events between them. The document must
// not change while a search runs.
class Search {
public:
    enum class Direction { Forward, Backward };
    // The bytes one step looks at: a few milliseconds at memory speed.
    static constexpr Position kStepBytes = Position(16) << 20;

    Search(std::string needle, bool matchCase, Direction direction, Position from, Position length);

    // Searches the next `budget` start positions; returns true when the search is over.
    bool step(const Document& doc, Position budget = kStepBytes);
    bool done() const { return done_; }
    // Where the match found starts; nothing before the search is over or when there is none.
    std::optional<Position> match() const { return match_; }
    const std::string& needle() const { return needle_; }
    // The share of the document searched so far, 0 to 1.
    double progress() const;

private:
    std::string needle_;
    bool matchCase_;
    Direction direction_;
    Position from_;
    Position length_;
    int pass_ = 0;    // 0: from the place to the end (or start); 1: the rest, after wrapping
    Position cursor_; // where the current pass goes on
    Position searched_ = 0;
    bool done_ = false;
    std::optional<Position> match_;
};
