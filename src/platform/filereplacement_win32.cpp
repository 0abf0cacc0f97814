// On Windows the new file is named after the target with a random suffix and created with
// CREATE_NEW, so it is never one that was there before. ReplaceFileW puts it in the old file's
// place keeping the old file's attributes, security and streams; where that is refused (the
// target is new, or the volume cannot) MoveFileExW renames it over the target.
#include "filereplacement.h"

#include <random>
#include <windows.h>

namespace {

HANDLE handleOf(void* h) {
    return h ? static_cast<HANDLE>(h) : INVALID_HANDLE_VALUE;
}
void* stored(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// Creates a new, empty file beside `target`; INVALID_HANDLE_VALUE with the last error set when
// the folder refuses it.
HANDLE createBeside(const std::filesystem::path& target, std::filesystem::path* name) {
    static constexpr wchar_t kLetters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, std::size(kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = target.native() + L'.';
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[letter(random)];
        const HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            *name = candidate;
            return h;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Whether the file at `path` is absent or may be deleted now: no other program holds it open
// without sharing its deletion. A replacement refused for that reason then leaves nothing
// behind (Wine's ReplaceFileW leaves a backup of its own in the folder when it fails).
bool mayBeReplaced(const std::filesystem::path& path) {
    const HANDLE h =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(h);
    return true;
}

} // namespace

FileReplacement::FileReplacement(const std::filesystem::path& path, std::uint64_t size) {
    if (path.empty()) {
        fail(ERROR_FILE_NOT_FOUND);
        return;
    }
    target_ = path;
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists)
        oldFile_ = OldFile::Whole;
    // Only a file is replaced: not a folder, nor a device name such as CON or NUL.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        fail(ERROR_ACCESS_DENIED);
        return;
    }
    std::filesystem::path temporary;
    const HANDLE created = createBeside(target_, &temporary);
    if (created != INVALID_HANDLE_VALUE) {
        handle_ = stored(created);
        temporary_ = temporary;
        // The new file gets its whole size at once, so a full disk shows before any write.
        LARGE_INTEGER end;
        end.QuadPart = LONGLONG(size);
        if (size > 0 &&
            (!SetFilePointerEx(created, end, nullptr, FILE_BEGIN) || !SetEndOfFile(created) ||
             !SetFilePointerEx(created, LARGE_INTEGER{}, nullptr, FILE_BEGIN)))
            fail(GetLastError());
        return;
    }
    // The folder may not be written, or the new file's longer name is too long for it; the
    // file itself perhaps may be written. (Wine reports a name too long for the file system
    // as one not found: the folder is there, since the file is.)
    const DWORD error = GetLastError();
    const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE ||
                         error == ERROR_INVALID_NAME || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_FILE_NOT_FOUND;
    if (exists && refused) {
        handle_ = stored(CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        inPlace_ = handle_ != nullptr;
        if (inPlace_) {
            // Truncated: nothing of the old bytes is left to speak of.
            oldFile_ = OldFile::None;
            return;
        }
    }
    fail(GetLastError() ? GetLastError() : error);
}

void FileReplacement::fail(unsigned long error) {
    if (!failed_)
        error_ = error;
    failed_ = true;
}

std::string FileReplacement::reason() const {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error_), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n && text ? std::string(text, n) : "Error " + std::to_string(error_);
    if (text)
        LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == '.' || result.back() == ' '))
        result.pop_back();
    return result;
}

FileReplacement::~FileReplacement() {
    if (handle_)
        CloseHandle(handleOf(handle_));
    if (!temporary_.empty())
        DeleteFileW(temporary_.c_str());
}

bool FileReplacement::write(const char* data, std::size_t size) {
    while (!failed_ && size > 0) {
        const DWORD chunk = DWORD(std::min<std::size_t>(size, std::size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(handleOf(handle_), data, chunk, &written, nullptr) || written == 0) {
            fail(written == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
            break;
        }
        data += written;
        size -= written;
    }
    return !failed_;
}

bool FileReplacement::commit() {
    if (!isOpen() || failed_)
        return false;
    const HANDLE h = handleOf(handle_);
    handle_ = nullptr;
    const bool flushed = FlushFileBuffers(h) != 0;
    const DWORD flushError = flushed ? 0 : GetLastError();
    if (!CloseHandle(h) || !flushed) {
        fail(flushed ? GetLastError() : flushError);
        return false;
    }
    if (!temporary_.empty()) {
        if (!mayBeReplaced(target_)) {
            fail(ERROR_SHARING_VIOLATION);
            return false;
        }
        const bool replaced = ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
                              MoveFileExW(temporary_.c_str(), target_.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!replaced) {
            fail(GetLastError());
            return false;
        }
        temporary_.clear();
    }
    return true;
}
