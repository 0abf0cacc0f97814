// Loading and saving on Windows, through the Win32 API with wide-character names. Loading reads
// the file in blocks on a thread of its own while this thread indexes each block; saving goes
// through FileReplacement, which writes beside the target and replaces it in one step.
#include "documentfile.h"

#include "filereplacement.h"
#include "readahead.h"
#include "scrivoraerror.h"
#include "win32names.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace {

constexpr Position kProbe = Position(16) << 10;     // reading on past the size the file had
constexpr Position kWriteBlock = Position(8) << 20; // a save reports its progress per block
// ReadFile takes a 32-bit count; a block never comes near it.
static_assert(ReadAhead::kBlock < Position(1) << 31);

ScrivoraError cannotOpen(const std::filesystem::path& path) {
    return ScrivoraError("Cannot open file " + utf8Name(path));
}
ScrivoraError cannotCreate(const std::filesystem::path& path) {
    return ScrivoraError("Cannot create file " + utf8Name(path));
}
ScrivoraError loadFailed() {
    return ScrivoraError("Failed to Load Stream");
}
ScrivoraError saveFailed() {
    return ScrivoraError("Failed to Save Stream");
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// Whether `size` bytes could be held at all: memory and the page file together.
bool fitsInMemory(Position size) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return true;
    return static_cast<unsigned long long>(size) <= status.ullTotalPhys + status.ullTotalPageFile;
}

long long readSome(HANDLE file, char* into, std::size_t count) {
    DWORD got = 0;
    if (!ReadFile(file, into, DWORD(count), &got, nullptr))
        return -1;
    return got;
}

// Reads the first `size` bytes of the file into the builder and indexes them, the reading
// one block ahead of the scan. Returns how many bytes the file had: fewer when it shrank.
Position readAndScan(HANDLE file, DocumentBuilder& builder, Position size, LoadProgress& watch) {
    ReadAhead reader([file](char* into, std::size_t count) { return readSome(file, into, count); },
                     builder.space(size), size);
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

std::string utf8Name(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(std::size_t(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

Document loadDocument(const std::filesystem::path& path, LoadProgress* progress) {
    if (path.empty())
        throw cannotOpen(path);
    // Others may go on writing, renaming or deleting the file while it is read, as they may
    // while any editor has it open. A folder cannot be opened this way at all.
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // Only a file on a disk: a pipe, a console or a device is refused before it is read.
    if (file.get() == INVALID_HANDLE_VALUE || GetFileType(file.get()) != FILE_TYPE_DISK)
        throw cannotOpen(path);
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.get(), &length))
        throw loadFailed();
    const Position size = length.QuadPart;
    if (size < 0 || !fitsInMemory(size))
        throw loadFailed();

    LoadProgress unwatched;
    LoadProgress& watch = progress ? *progress : unwatched;
    watch.bytesExpected = size;
    try {
        DocumentBuilder builder(size);
        if (size > 0 && readAndScan(file.get(), builder, size, watch) < size)
            return builder.finish(); // the file shrank: it ends where reading ended
        // On past the size the file had, for a file that grows while it is read.
        char probe[kProbe];
        for (;;) {
            if (watch.cancelled)
                throw LoadCancelled{};
            const long long n = readSome(file.get(), probe, sizeof probe);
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
        throw cannotCreate(path);
    for (Position pos = 0; pos < document.length();) {
        const std::string_view chunk = document.chunk(pos);
        const std::size_t n = std::min(chunk.size(), std::size_t(kWriteBlock));
        if (!file.write(chunk.data(), n))
            throw saveFailed();
        pos += Position(n);
        if (progress)
            progress(pos, document.length());
    }
    if (!file.commit())
        throw saveFailed();
}
