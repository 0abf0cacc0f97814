// Runs are 2 MiB-aligned and a whole number of 2 MiB long; small blocks are carved from the
// last run one after another, a block larger than a quarter of a run gets a run of its own.
// A run goes back to the system when every block carved from it came back.
#include "largepages.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kRun = 4 * kHugePage;

void freeRun(char* base) {
#ifdef _WIN32
    _aligned_free(base);
#else
    std::free(base);
#endif
}
} // namespace

LargePageMemory::~LargePageMemory() {
    for (const Run& r : runs_)
        freeRun(r.base);
}

LargePageMemory::Run LargePageMemory::newRun(std::size_t bytes) {
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    Run r;
#ifdef _WIN32
    r.base = static_cast<char*>(_aligned_malloc(size, kHugePage));
#else
    r.base = static_cast<char*>(std::aligned_alloc(kHugePage, size));
#endif
    if (!r.base)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(r.base, size, MADV_HUGEPAGE); // advice: without it the memory works the same
#endif
    r.size = size;
    return r;
}

void* LargePageMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    bytes = std::max<std::size_t>(bytes, 1);
    if (bytes > kRun / 4 || alignment > kHugePage) {
        runs_.insert(runs_.begin(), newRun(bytes)); // the last run stays the one carved from
        runs_.front().used = runs_.front().size;
        runs_.front().blocks = 1;
        return runs_.front().base;
    }
    auto fits = [&](const Run& r) {
        const std::size_t at = (r.used + alignment - 1) / alignment * alignment;
        return at + bytes <= r.size;
    };
    if (runs_.empty() || !fits(runs_.back()))
        runs_.push_back(newRun(kRun));
    Run& r = runs_.back();
    const std::size_t at = (r.used + alignment - 1) / alignment * alignment;
    r.used = at + bytes;
    ++r.blocks;
    return r.base + at;
}

void LargePageMemory::do_deallocate(void* p, std::size_t, std::size_t) {
    const auto it = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) {
        return static_cast<char*>(p) >= r.base && static_cast<char*>(p) < r.base + r.size;
    });
    if (it == runs_.end() || --it->blocks > 0)
        return;
    freeRun(it->base);
    runs_.erase(it);
}
