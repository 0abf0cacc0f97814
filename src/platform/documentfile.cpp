// Loading reads the file in blocks straight into the buffer that becomes the document, on a
// thread of its own, while the calling thread indexes each block right after it came in.
// Saving goes through FileReplacement, which keeps the old bytes whole until the new ones are.
#include "documentfile.h"

#include "documentsteps.h"
#include "messagetexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory_resource>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr Position kHugeAdvice = Position(8) << 20; // buffers worth huge pages

// The name goes into the message as its bytes; the window shows them as UTF-8.
ScrivoraError cannotOpen(const std::filesystem::path& path) {
    return ScrivoraError(messagetexts::cannotOpenFile(path.native()));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether `size` bytes could be held at all. With memory overcommitted, an allocation far
// beyond RAM and swap may be granted and the process killed while the read fills it.
bool fitsInMemory(Position size) {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return true;
    const unsigned long long total =
        (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    return static_cast<unsigned long long>(size) <= total;
}

// The buffer is about to be written in full. A large one is advised to take huge pages, a fault
// per 2 MiB instead of one per 4 KiB (a buffer that large has a mapping of its own, which the
// advice leaves the rest of the heap out of); a smaller one has its pages made at once. Where
// the kernel offers neither, the advice changes nothing.
void prepareBuffer(char* buffer, Position size) {
    const auto page = std::uintptr_t(4095);
    const auto first = (reinterpret_cast<std::uintptr_t>(buffer) + page) & ~page;
    const auto last = (reinterpret_cast<std::uintptr_t>(buffer) + std::uintptr_t(size)) & ~page;
    if (last <= first)
        return;
#ifdef MADV_POPULATE_WRITE
    if (size < kHugeAdvice) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        return;
    }
#endif
    if (size >= kHugeAdvice)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The memory of a big file's line index (tens of megabytes for a GiB of short lines): chunks
// of 2 MiB taken from the system at once and advised to take huge pages, so that filling them
// costs a fault per chunk instead of one per 4 KiB page. The index asks for arrays of a few
// pages; a pool hands those out of the chunks and keeps the ones an edit gives back for the
// next. Everything goes back to the system with the index.
class IndexMemory : public std::pmr::memory_resource {
public:
    IndexMemory() : pool_(options(), &chunks_) {}

private:
    static std::pmr::pool_options options() {
        std::pmr::pool_options o;
        // The index's arrays (16 and 32 KiB) are pooled; at most 120 of them to a request,
        // which a chunk then holds with the pool's own notes.
        o.largest_required_pool_block = std::size_t(64) << 10;
        o.max_blocks_per_chunk = 120;
        return o;
    }

    // Hands out pieces of 2 MiB-aligned chunks in turn; gives nothing back before it goes.
    class Chunks : public std::pmr::memory_resource {
    public:
        Chunks() = default;
        Chunks(const Chunks&) = delete;
        Chunks& operator=(const Chunks&) = delete;
        ~Chunks() override {
            for (const auto& [at, size] : maps_)
                ::munmap(at, size);
        }

    private:
        static constexpr std::size_t kChunk = std::size_t(2) << 20;

        void* do_allocate(std::size_t bytes, std::size_t alignment) override {
            std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
            if (next_ == nullptr || at + bytes > size_) {
                const std::size_t size = (bytes + kChunk - 1) & ~(kChunk - 1);
                maps_.reserve(maps_.size() + 1);
                next_ = map(size);
                size_ = size;
                at = 0;
            }
            used_ = at + bytes;
            return next_ + at;
        }
        void do_deallocate(void*, std::size_t, std::size_t) override {}
        bool do_is_equal(const memory_resource& other) const noexcept override {
            return this == &other;
        }

        // `size` bytes at a multiple of kChunk: a larger mapping, its ends cut off.
        char* map(std::size_t size) {
            void* p = ::mmap(nullptr, size + kChunk, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            const auto raw = reinterpret_cast<std::uintptr_t>(p);
            const auto aligned = (raw + kChunk - 1) & ~std::uintptr_t(kChunk - 1);
            if (aligned > raw)
                ::munmap(p, aligned - raw);
            if (const std::size_t tail = kChunk - (aligned - raw))
                ::munmap(reinterpret_cast<void*>(aligned + size), tail);
            ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
            maps_.emplace_back(reinterpret_cast<void*>(aligned), size);
            return reinterpret_cast<char*>(aligned);
        }

        std::vector<std::pair<void*, std::size_t>> maps_;
        char* next_ = nullptr;
        std::size_t size_ = 0;
        std::size_t used_ = 0;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        return pool_.allocate(bytes, alignment);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        pool_.deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }

    Chunks chunks_; // before the pool, which gives its chunks back to it when it goes
    std::pmr::unsynchronized_pool_resource pool_;
};

} // namespace

Document loadDocument(const std::filesystem::path& path, LoadProgress* progress) {
    const std::string& name = path.native();
    // Refuse anything but a regular file before opening it: opening a FIFO or a device
    // can block or have effects of its own.
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpen(path);
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const Descriptor file(fd);
    // The name may have changed hands between stat and open.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpen(path);

    const Position size = st.st_size;
    if (size < 0 || !fitsInMemory(size))
        throw documentsteps::loadFailed();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto read = [fd](char* into, std::size_t count) -> long long {
        ssize_t n;
        do {
            n = ::read(fd, into, count);
        } while (n < 0 && errno == EINTR);
        return n;
    };
    // A small file's index fits in a few pages: a chunk of its own would only take memory.
    std::shared_ptr<std::pmr::memory_resource> indexMemory;
    if (size >= kHugeAdvice)
        indexMemory = std::make_shared<IndexMemory>();
    return documentsteps::read(read, size, progress, prepareBuffer, std::move(indexMemory));
}

void saveDocument(const Document& document, const std::filesystem::path& path,
                  const std::function<void(Position written, Position total)>& progress) {
    FileReplacement file(path, std::uint64_t(document.length()));
    documentsteps::write(document, file, path.native(), progress);
}
