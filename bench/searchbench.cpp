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

// A whole search in its steps: how long it took, and its longest step.
struct SearchRun {
    double ms = 1e300;
    double stepMaxMs = 0;
};

SearchRun searchRun(const Document& doc, bool matchCase) {
    Search s(std::string(kMissing), matchCase, Search::Direction::Forward, 0, doc.length());
    SearchRun run;
    const auto start = Clock::now();
    for (bool done = false; !done;) {
        const auto stepStart = Clock::now();
        done = s.step(doc);
        run.stepMaxMs = std::max(run.stepMaxMs, msSince(stepStart));
    }
    run.ms = msSince(start);
    if (s.match())
        figure("find_error_found_the_missing_string", 1);
    return run;
}

} // namespace

void runSearchBench(const Document& doc) {
    // Taking turns; the best of each counts. The longest step is the one of the fastest run:
    // on a shared machine a step of a slower run may also hold time the thread did not run.
    double baseMs = 1e300;
    SearchRun withCase, noCase;
    const auto faster = [](const SearchRun& a, const SearchRun& b) { return a.ms < b.ms ? a : b; };
    for (int i = 0; i < 3; ++i) {
        baseMs = std::min(baseMs, memmemMs(doc));
        withCase = faster(withCase, searchRun(doc, true));
        noCase = faster(noCase, searchRun(doc, false));
    }
    figure("find_memmem_ms", baseMs);
    figure("find_ms", withCase.ms);
    figure("find_vs_memmem_ratio", withCase.ms / baseMs);
    figure("find_nocase_ms", noCase.ms);
    figure("find_nocase_vs_memmem_ratio", noCase.ms / baseMs);
    figure("find_step_max_ms", std::max(withCase.stepMaxMs, noCase.stepMaxMs));
}
