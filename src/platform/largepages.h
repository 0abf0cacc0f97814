// Memory for a structure that fills megabytes at once, such as the art view's picture: taken
// from the system in runs of whole huge pages (where the system has them), so that writing it
// the first time costs a page fault every 2 MiB rather than every 4 KiB. Meant as the upstream
// of a pool, which asks for few and large blocks and gives them back only at its end.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

class LargePageMemory : public std::pmr::memory_resource {
public:
    LargePageMemory() = default;
    ~LargePageMemory() override;
    LargePageMemory(const LargePageMemory&) = delete;
    LargePageMemory& operator=(const LargePageMemory&) = delete;

private:
    struct Run {
        char* base = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
        std::size_t blocks = 0; // given out and not yet given back
    };
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    Run newRun(std::size_t bytes);

    std::vector<Run> runs_; // the last one is carved from
};
