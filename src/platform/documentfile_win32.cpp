// Loading and saving on Windows, through the Win32 API with wide-character names. Loading reads
// the file in blocks on a thread of its own while this thread indexes each block; saving goes
// through FileReplacement, which writes beside the target and replaces it in one step.
#include "documentfile.h"

#include "documentsteps.h"
#include "messagetexts.h"
#include "win32names.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace {

// ReadFile takes a 32-bit count; a block never comes near it.
static_assert(ReadAhead::kBlock < Position(1) << 31);

ScrivoraError cannotOpen(const std::filesystem::path& path) {
    return ScrivoraError(messagetexts::cannotOpenFile(utf8Name(path)));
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

// Whether `size` bytes could be held at all: memory and the page file together. A file under
// kMemoryChecked is not asked about: the asking costs more than its reading, and the buffer's
// allocation refuses what does not fit anyway.
constexpr Position kMemoryChecked = Position(64) << 20;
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
        throw documentsteps::loadFailed();
    const Position size = length.QuadPart;
    if (size < 0 || (size >= kMemoryChecked && !fitsInMemory(size)))
        throw documentsteps::loadFailed();
    return documentsteps::read(
        [&file](char* into, std::size_t count) { return readSome(file.get(), into, count); }, size,
        progress);
}

void saveDocument(const Document& document, const std::filesystem::path& path,
                  const std::function<void(Position written, Position total)>& progress) {
    FileReplacement file(path, std::uint64_t(document.length()));
    documentsteps::write(document, file, utf8Name(path), progress);
}
