// Loading reads the file in blocks straight into the buffer that becomes the document, on a
// thread of its own, while the calling thread indexes each block right after it came in.
// Saving goes through FileReplacement, which keeps the old bytes whole until the new ones are.
#include "documentfile.h"

#include "filereplacement.h"
#include "readahead.h"
#include "scrivoraerror.h"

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

constexpr Position kProbe = Position(16) << 10;     // reading on past the size the file had
constexpr Position kWriteBlock = Position(8) << 20; // a save reports its progress per block
constexpr Position kHugeAdvice = Position(8) << 20; // buffers worth huge pages

// The name goes into the message as its bytes; the window shows them as UTF-8.
ScrivoraError cannotOpen(const std::filesystem::path& path) {
    return ScrivoraError("Cannot open file " + path.native());
}
// A failed save's message: what it says about any failure to write a file, a full stop, and
// on a line after it the system's reason and what became of the old file.
std::string whatHappened(const FileReplacement& file) {
    std::string text;
    if (!file.copyRefusedIn().empty())
        text = "Cannot keep a copy of the old bytes in " + file.copyRefusedIn() + ": ";
    text += file.reason() + '.';
    switch (file.oldFile()) {
    case FileReplacement::OldFile::None:
        break;
    case FileReplacement::OldFile::Whole:
        text += " The old file is whole.";
        break;
    case FileReplacement::OldFile::PutBack:
        text += " Its old bytes are put back: the old file is whole.";
        break;
    case FileReplacement::OldFile::Kept:
        text += " The file holds part of the new bytes; the old ones are kept whole in " +
                file.keptCopy() + '.';
        break;
    }
    return text;
}
// The window's error box ends a message with a full stop where its last character sorts after
// one; the first line gets the same.
std::string firstLine(std::string text) {
    if (!text.empty() && text.back() > '.')
        text += '.';
    return text;
}
ScrivoraError cannotCreate(const std::filesystem::path& path, const FileReplacement& file) {
    return ScrivoraError(firstLine("Cannot create file " + path.native()) + '\n' +
                         whatHappened(file));
}
ScrivoraError loadFailed() {
    return ScrivoraError("Failed to Load Stream");
}
ScrivoraError saveFailed(const FileReplacement& file) {
    return ScrivoraError(firstLine("Failed to Save Stream") + '\n' + whatHappened(file));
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

// Reads the first `size` bytes of the file into the builder and indexes them, the reading
// one block ahead of the scan. Returns how many bytes the file had: fewer when it shrank.
Position readAndScan(int fd, DocumentBuilder& builder, Position size, LoadProgress& watch) {
    char* const buffer = builder.space(size);
    // The buffer is about to be written in full: huge pages take a fault per 2 MiB instead
    // of one per 4 KiB. Where the kernel offers none, the advice changes nothing. A buffer
    // this large has a mapping of its own, which the advice leaves the rest of the heap out of.
    if (size >= kHugeAdvice) {
        const auto page = std::uintptr_t(4095);
        const auto first = (reinterpret_cast<std::uintptr_t>(buffer) + page) & ~page;
        const auto last = (reinterpret_cast<std::uintptr_t>(buffer) + std::uintptr_t(size)) & ~page;
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    ReadAhead reader(
        [fd](char* into, std::size_t count) -> long long {
            ssize_t n;
            do {
                n = ::read(fd, into, count);
            } while (n < 0 && errno == EINTR);
            return n;
        },
        buffer, size);
    for (;;) {
        if (watch.cancelled)
            throw LoadCancelled{};
        const Position have = builder.length();
        const Position got = reader.wait(have);
        if (got == have)
            break;
        builder.append(got - have);
        watch.bytesRead = got;
    }
    if (reader.failed())
        throw loadFailed();
    return builder.length();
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
        throw loadFailed();
    LoadProgress unwatched;
    LoadProgress& watch = progress ? *progress : unwatched;
    watch.bytesExpected = size;
    try {
        DocumentBuilder builder(size);
        if (size > 0 && readAndScan(fd, builder, size, watch) < size)
            return builder.finish(); // the file shrank: it ends where reading ended
        char probe[kProbe];
        for (;;) {
            // On past the size the file had, into a small buffer: some files (in /proc) say
            // they are empty and are not, and others grow while they are read. Only then
            // does the document's buffer grow.
            if (watch.cancelled)
                throw LoadCancelled{};
            const ssize_t n = ::read(fd, probe, sizeof probe);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw loadFailed();
            if (n == 0)
                break;
            std::memcpy(builder.space(n), probe, std::size_t(n));
            builder.append(n);
            watch.bytesRead = builder.length();
        }
        return builder.finish();
    } catch (const std::bad_alloc&) {
        throw loadFailed();
    }
}

void saveDocument(const Document& document, const std::filesystem::path& path,
                  const std::function<void(Position written, Position total)>& progress) {
    FileReplacement file(path, std::uint64_t(document.length()));
    if (!file.isOpen())
        throw cannotCreate(path, file);
    for (Position pos = 0; pos < document.length();) {
        const std::string_view chunk = document.chunk(pos);
        const std::size_t n = std::min(chunk.size(), std::size_t(kWriteBlock));
        if (!file.write(chunk.data(), n))
            throw saveFailed(file);
        pos += Position(n);
        if (progress)
            progress(pos, document.length());
    }
    if (!file.commit())
        throw saveFailed(file);
}
