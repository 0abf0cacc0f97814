// TabBlocks: which blocks of the loaded bytes hold a TAB, noted while they are indexed, so
// that the layout can count the columns of a long line without reading the blocks that hold
// none (where a column is a byte).
#pragma once

#include "position.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// One bit a block of kTabBlock bytes.
class TabBlocks {
public:
    static constexpr Position kTabBlock = 4096;
    static constexpr Position kTabWord = 64 * kTabBlock; // the bytes one word of the map covers

    // Notes the TABs of the `count` bytes that sit at `base`, after all bytes before them.
    void scan(const char* block, Position base, Position count) {
        bits_.resize(std::size_t((base + count + kTabWord - 1) / kTabWord));
        const Position end = base + count;
        for (Position at = base; at < end;) {
            const void* tab = std::memchr(block + (at - base), '\t', std::size_t(end - at));
            if (!tab)
                break;
            const Position b = base + (static_cast<const char*>(tab) - block);
            bits_[std::size_t(b / kTabWord)] |= std::uint64_t(1) << (b / kTabBlock % 64);
            at = (b / kTabBlock + 1) * kTabBlock; // the rest of that block is read anyway
        }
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
    std::vector<std::uint64_t> bits_;
};
