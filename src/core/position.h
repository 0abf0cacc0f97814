// Where things are in a document: a byte offset, a line number, a column on the grid.
// A line number is a type of its own, so that a line cannot be passed where a byte offset is
// meant (both are 64-bit integers underneath); offsets and columns are plain integers, as
// they are added to and compared with counts everywhere.
#pragma once

#include <cstdint>

using Position = std::int64_t; // a byte offset into a document
using Column = std::int64_t;   // a cell column on the editor's grid, counted from 0

// A line number, counted from 0. Steps by whole lines; the distance between two lines is a
// plain count.
struct Line {
    std::int64_t value = 0;

    constexpr Line() = default;
    constexpr explicit Line(std::int64_t line) : value(line) {}

    // Spelled out: the three-way comparison needs <compare>, which moc cannot read.
    constexpr bool operator==(const Line&) const = default;
    constexpr bool operator<(Line other) const { return value < other.value; }
    constexpr bool operator<=(Line other) const { return value <= other.value; }
    constexpr bool operator>(Line other) const { return value > other.value; }
    constexpr bool operator>=(Line other) const { return value >= other.value; }

    constexpr Line operator+(std::int64_t n) const { return Line(value + n); }
    constexpr Line operator-(std::int64_t n) const { return Line(value - n); }
    constexpr std::int64_t operator-(Line other) const { return value - other.value; }
    constexpr Line& operator+=(std::int64_t n) {
        value += n;
        return *this;
    }
    constexpr Line& operator-=(std::int64_t n) {
        value -= n;
        return *this;
    }
    constexpr Line& operator++() {
        ++value;
        return *this;
    }
    constexpr Line& operator--() {
        --value;
        return *this;
    }
};
