// The pool: blocks rounded to 16 bytes, carved from 1 MiB slabs; free blocks are linked through
// their own first bytes.
#include "slabpool.h"

#include <algorithm>
#include <new>

namespace {
// Every block size is a multiple of 16 and each slab starts 16-aligned, so blocks carved back to
// back stay aligned and each has room for the free-list link.
constexpr std::size_t kAlign = 16;
constexpr std::size_t kLargest = SlabPool::kSlabBytes / 4;

// Rounds up to a multiple of 16, at least 16: 0 or 1 byte gives 16, 17 gives 32.
std::size_t blockSize(std::size_t bytes) {
    return (std::max(bytes, kAlign) + kAlign - 1) / kAlign * kAlign;
}
} // namespace

SlabPool::SlabPool(std::pmr::memory_resource* upstream)
    : upstream_(upstream ? upstream : std::pmr::get_default_resource()) {}

SlabPool::~SlabPool() {
    release();
}

// The free lists are cleared too, because their heads point into the slabs just given back.
void SlabPool::release() {
    for (const Slab& s : slabs_)
        upstream_->deallocate(s.memory, s.bytes, kAlign);
    for (const Slab& s : large_)
        upstream_->deallocate(s.memory, s.bytes, kAlign);
    slabs_.clear();
    large_.clear();
    free_.clear();
    next_ = end_ = nullptr;
    held_ = 0;
}

SlabPool::FreeList& SlabPool::freeList(std::size_t size) {
    for (FreeList& f : free_)
        if (f.size == size)
            return f;
    free_.push_back({size, nullptr});
    return free_.back();
}

void* SlabPool::do_allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t size = blockSize(bytes);
    if (size > kLargest || alignment > kAlign) {
        // Room in the vector is made before memory is taken upstream, so a failing push_back
        // cannot leave that memory unrecorded.
        large_.reserve(large_.size() + 1);
        void* p = upstream_->allocate(size, std::max(alignment, kAlign));
        large_.push_back({p, size});
        held_ += size;
        return p;
    }
    FreeList& list = freeList(size);
    if (list.head) {
        void* p = list.head;
        // A freed block's first bytes hold the next free block of its size, so popping is one
        // read.
        list.head = *static_cast<void**>(p);
        return p;
    }
    // Also true for a fresh pool, where both are null; the rest of the old slab stays unused.
    if (std::size_t(end_ - next_) < size) {
        slabs_.reserve(slabs_.size() + 1);
        next_ = static_cast<char*>(upstream_->allocate(kSlabBytes, kAlign));
        end_ = next_ + kSlabBytes;
        slabs_.push_back({next_, kSlabBytes});
        held_ += kSlabBytes;
    }
    void* p = next_;
    next_ += size;
    return p;
}

// Must be given the same bytes and alignment as the allocation, so the block takes the same size
// and path.
void SlabPool::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    const std::size_t size = blockSize(bytes);
    if (size > kLargest || alignment > kAlign) {
        const auto it = std::find_if(large_.begin(), large_.end(),
                                     [&](const Slab& s) { return s.memory == p; });
        if (it != large_.end()) {
            upstream_->deallocate(p, size, std::max(alignment, kAlign));
            held_ -= size;
            large_.erase(it);
        }
        return;
    }
    FreeList& list = freeList(size); // made when the block was
    *static_cast<void**>(p) = list.head;
    list.head = p;
}
