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
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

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

// The buffer is about to be written in full: huge pages take a fault per 2 MiB instead of one
// per 4 KiB. Where the kernel offers none, the advice changes nothing. A buffer this large has
// a mapping of its own, which the advice leaves the rest of the heap out of.
void adviseHugePages(char* buffer, Position size) {
    if (size < kHugeAdvice)
        return;
    const auto page = std::uintptr_t(4095);
    const auto first = (reinterpret_cast<std::uintptr_t>(buffer) + page) & ~page;
    const auto last = (reinterpret_cast<std::uintptr_t>(buffer) + std::uintptr_t(size)) & ~page;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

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
    return documentsteps::read(read, size, progress, adviseHugePages);
}

void saveDocument(const Document& document, const std::filesystem::path& path,
                  const std::function<void(Position written, Position total)>& progress) {
    FileReplacement file(path, std::uint64_t(document.length()));
    documentsteps::write(document, file, path.native(), progress);
}
