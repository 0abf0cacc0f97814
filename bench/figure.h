// How the benchmark prints a figure: one "name: value" line, flushed at once so that a long
// run shows its progress.
#pragma once

#include <cstdio>

inline void figure(const char* name, double value) {
    std::printf("%s: %.3f\n", name, value);
    std::fflush(stdout);
}
