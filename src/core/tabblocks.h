// TabBlocks: which blocks of the loaded bytes hold a TAB, noted while they are indexed, so
// that the layout can count the columns of a long line without reading the blocks that hold
// none (where a column is a byte).
#pragma once

#include "position.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// One bit a block of kTabBlock bytes.
class TabBlocks {
public:
    static constexpr Position kTabBlock = 4096;
    static constexpr Position kTabWord = 64 * kTabBlock; // the bytes one word of the map covers

    // Makes room for the bytes up to `end`.
    void reach(Position end) { bits_.resize(std::size_t((end + kTabWord - 1) / kTabWord)); }
    // Notes TABs at the bytes `at` + k for each bit k of `bits` (at most 64 bytes on, so in
    // at most two blocks), within the room made. The line-end scan finds them in its pass.
    void note(Position at, std::uint64_t bits) {
        mark(at + std::countr_zero(bits));
        mark(at + 63 - std::countl_zero(bits));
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
    void mark(Position b) {
        bits_[std::size_t(b / kTabWord)] |= std::uint64_t(1) << (b / kTabBlock % 64);
    }

    std::vector<std::uint64_t> bits_;
};
