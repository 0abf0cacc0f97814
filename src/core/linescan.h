// Finding line ends in a block of bytes, at memory speed: the scan that indexes a whole file
// while it is being read, and every pasted block.
#pragma once

#include "position.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What scanLineEnds does with the TABs it passes: nothing.
struct IgnoreTabs {
    void operator()(Position, std::uint64_t) const {}
};

// Calls emit(j + 1) for every byte j of p[0, n) that ends a line: an LF, or a CR that is not
// followed by an LF. A CR in the last byte cannot be judged without the byte after it: it is
// not emitted, and the function returns true so that the caller can decide.
// With `tabs`, the same pass also finds the TABs: it calls tabs(at, bits) for the bytes from
// `at` on, bit k of `bits` set when byte at + k is a TAB (never 0; at most 64 bytes at a call).
template <typename Emit, typename Tabs = IgnoreTabs>
bool scanLineEnds(const char* p, Position n, Emit&& emit, Tabs&& tabs = {}) {
    constexpr bool seeTabs = !std::is_same_v<std::remove_cvref_t<Tabs>, IgnoreTabs>;
    Position i = 0;
#if defined(__SSE2__)
    // 64 bytes at a time: one bit per byte for LF and for CR. A line ends after byte j when
    // j is an LF, or a CR whose next byte (bit j+1 of the LF mask) is not an LF.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 64 <= n; i += 64) {
        std::uint64_t lfs = 0;
        std::uint64_t crs = 0;
        std::uint64_t tbs = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            lfs |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
                   << (16 * k);
            crs |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
                   << (16 * k);
            if constexpr (seeTabs)
                tbs |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab))))
                       << (16 * k);
        }
        if constexpr (seeTabs)
            if (tbs != 0)
                tabs(i, tbs);
        if ((lfs | crs) == 0)
            continue;
        std::uint64_t nextIsLf = lfs >> 1;
        if (crs >> 63) {
            if (i + 64 == n) {
                crs &= ~(std::uint64_t(1) << 63);
                std::uint64_t ends = lfs | (crs & ~nextIsLf);
                while (ends) {
                    emit(i + std::countr_zero(ends) + 1);
                    ends &= ends - 1;
                }
                return true;
            }
            if (p[i + 64] == '\n')
                nextIsLf |= std::uint64_t(1) << 63;
        }
        std::uint64_t ends = lfs | (crs & ~nextIsLf);
        while (ends) {
            emit(i + std::countr_zero(ends) + 1);
            ends &= ends - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if constexpr (seeTabs)
            if (p[i] == '\t')
                tabs(i, 1);
        if (p[i] == '\n') {
            emit(i + 1);
        } else if (p[i] == '\r') {
            if (i + 1 == n)
                return true;
            if (p[i + 1] != '\n')
                emit(i + 1);
        }
    }
    return false;
}
