// Memory for many blocks of a few sizes that come and go, such as the rows of an ANSI picture:
// blocks are carved one after another from slabs taken from `upstream`, so that the rows of a
// picture lie packed in as few pages as they need, and a block given back waits on a list of
// its size for the next one asked of that size. Nothing goes back upstream before release()
// or the end of the pool, except blocks too large for a slab, which come and go on their own.
//
// Memory: what the pool holds is at most, for each size, the most blocks of that size that
// were out at once (plus the unused end of the current slab); a picture asks for a handful of
// sizes (its rows, the blocks of its row table).
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

class SlabPool : public std::pmr::memory_resource {
public:
    static constexpr std::size_t kSlabBytes = std::size_t(1) << 20;

    explicit SlabPool(std::pmr::memory_resource* upstream = nullptr);
    ~SlabPool() override;
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // Gives every slab back upstream: every block handed out is gone with them.
    void release();
    // Bytes taken from upstream and not given back.
    std::size_t heldBytes() const { return held_; }

private:
    struct FreeList {
        std::size_t size;
        void* head;
    };
    struct Slab {
        void* memory;
        std::size_t bytes;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    FreeList& freeList(std::size_t size);

    std::pmr::memory_resource* upstream_;
    std::vector<Slab> slabs_;
    std::vector<Slab> large_; // blocks too large for a slab, out now
    std::vector<FreeList> free_;
    char* next_ = nullptr; // the unused end of the last slab
    char* end_ = nullptr;
    std::size_t held_ = 0;
};
