/*
 * Reads go-to-line text. It trims ASCII blanks, takes one optional sign and then requires only
 * digits. The 1-based number becomes a 0-based line, clamped to the document.
 */
#include "linenumber.h"

#include <algorithm>
#include <cstdint>

std::optional<Line> lineFromText(std::string_view text, Line lines) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // A negative number, even -0, names the first line without its digits being read.
    if (negative)
        return Line(0);
    std::int64_t n = 0;
    for (const char c : text) {
        if (n > (INT64_MAX - 9) / 10) // more digits than any document has lines
            return lines - 1;
        n = n * 10 + (c - '0');
    }
    // For example, "42" with 10 lines gives clamp(41, 0, 9) = 9, and "0" gives -1, clamped to 0.
    return std::clamp(Line(n - 1), Line(0), lines - 1);
}
