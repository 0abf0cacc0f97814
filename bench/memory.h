// The benchmark's view of its own memory, from /proc: the resident size, its peak, and a way to
// start a new peak so that a figure is the peak of one step only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// A field of /proc/self/status in MiB ("VmRSS:" the resident size, "VmHWM:" its peak so far).
inline double statusMib(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key(field);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    }
    return 0;
}

// Makes the present resident size the peak. Returns false where the kernel cannot.
inline bool resetPeakRss() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}
