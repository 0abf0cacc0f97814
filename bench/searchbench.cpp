#include "searchbench.h"
#include "figure.h"

#include "document.h"
#include "search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr std::string_view kMissing = "needle in a haystack";

// The baseline: memmem over the document's bytes where they are stored (after loading, one
// block: the buffer the file was read into).
double memmemMs(const Document& doc) {
    const auto start = Clock::now();
    bool found = false;
    for (Position pos = 0; pos < doc.length();) {
        const std::string_view c = doc.chunk(pos);
        found = found || memmem(c.data(), c.size(), kMissing.data(), kMissing.size());
        pos += Position(c.size());
    }
    const double ms = msSince(start);
    if (found)
        figure("find_error_found_the_missing_string", 1);
    return ms;
}

// A whole search in its steps; the longest step goes to `stepMax`.
double searchMs(const Document& doc, bool matchCase, double& stepMax) {
    Search s(std::string(kMissing), matchCase, Search::Direction::Forward, 0, doc.length());
    const auto start = Clock::now();
    for (bool done = false; !done;) {
        const auto stepStart = Clock::now();
        done = s.step(doc);
        stepMax = std::max(stepMax, msSince(stepStart));
    }
    const double ms = msSince(start);
    if (s.match())
        figure("find_error_found_the_missing_string", 1);
    return ms;
}

} // namespace

void runSearchBench(const Document& doc) {
    double baseMs = 1e300, caseMs = 1e300, noCaseMs = 1e300, stepMax = 0;
    for (int i = 0; i < 3; ++i) { // taking turns; the best of each counts
        baseMs = std::min(baseMs, memmemMs(doc));
        caseMs = std::min(caseMs, searchMs(doc, true, stepMax));
        noCaseMs = std::min(noCaseMs, searchMs(doc, false, stepMax));
    }
    figure("find_memmem_ms", baseMs);
    figure("find_ms", caseMs);
    figure("find_vs_memmem_ratio", caseMs / baseMs);
    figure("find_nocase_ms", noCaseMs);
    figure("find_nocase_vs_memmem_ratio", noCaseMs / baseMs);
    figure("find_step_max_ms", stepMax);
}
