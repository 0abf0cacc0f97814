// Loading reads the file in blocks straight into the buffer that becomes the document, and
// indexes each block right after reading it. Saving goes through FileReplacement: the bytes
// are written beside the target, synced, and renamed over it in one step.
#include "documentfile.h"

#include "filereplacement.h"
#include "nativepath.h"
#include "scrivoraerror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

constexpr Position kBlock = Position(1) << 20;  // a block stays in the cache until it is scanned
constexpr Position kProbe = Position(16) << 10; // reading on past the size the file had

ScrivoraError cannotOpen(const QString& path) {
    return ScrivoraError(("Cannot open file " + displayPath(path)).toStdString());
}
ScrivoraError cannotCreate(const QString& path) {
    return ScrivoraError(("Cannot create file " + displayPath(path)).toStdString());
}
ScrivoraError loadFailed() {
    return ScrivoraError("Failed to Load Stream");
}
ScrivoraError saveFailed() {
    return ScrivoraError("Failed to Save Stream");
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

} // namespace

Document loadDocument(const QString& path) {
    const QByteArray name = nativePath(path);
    // Refuse anything but a regular file before opening it: opening a FIFO or a device
    // can block or have effects of its own.
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpen(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const Descriptor file(fd);
    // The name may have changed hands between stat and open.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpen(path);

    const Position size = st.st_size;
    if (size < 0 || !fitsInMemory(size))
        throw loadFailed();
    try {
        DocumentBuilder builder(size);
        char probe[kProbe];
        for (;;) {
            // Up to the size the file had, straight into the document's buffer; then on into
            // a small buffer, as some files (in /proc) say they are empty and are not, and
            // others grow while they are read. Only then does the document's buffer grow.
            const Position left = size - builder.length();
            char* const into = left > 0 ? builder.space(std::min(left, kBlock)) : probe;
            const ssize_t n =
                ::read(fd, into, std::size_t(left > 0 ? std::min(left, kBlock) : kProbe));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw loadFailed();
            if (n == 0)
                break;
            if (into == probe)
                std::memcpy(builder.space(n), probe, std::size_t(n));
            builder.append(n);
        }
        return builder.finish();
    } catch (const std::bad_alloc&) {
        throw loadFailed();
    }
}

void saveDocument(const Document& document, const QString& path) {
    FileReplacement file(path);
    if (!file.isOpen())
        throw cannotCreate(path);
    for (Position pos = 0; pos < document.length();) {
        const std::string_view chunk = document.chunk(pos);
        if (!file.write(chunk.data(), chunk.size()))
            throw saveFailed();
        pos += Position(chunk.size());
    }
    if (!file.commit())
        throw saveFailed();
}
