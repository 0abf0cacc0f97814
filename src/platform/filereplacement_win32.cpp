// On Windows the new file is named after the target with a random suffix and created with
// CREATE_NEW, so it is never one that was there before. ReplaceFileW puts it in the old file's
// place keeping the old file's attributes, security and streams; where that is refused (the
// target is new, or the volume cannot) MoveFileExW renames it over the target.
#include "filereplacement.h"

#include <algorithm>
#include <random>
#include <vector>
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
        // In place: the old bytes stay until the first write, and a copy of them is kept
        // until the new ones are on disk.
        const HANDLE h = CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            inPlace_ = true;
            LARGE_INTEGER old{};
            if (!GetFileSizeEx(h, &old)) {
                fail(GetLastError());
                return;
            }
            oldSize_ = std::uint64_t(old.QuadPart);
            keepOldBytes();
            return;
        }
    }
    fail(GetLastError() ? GetLastError() : error);
}

namespace {

std::string utf8Of(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Copies `count` bytes from the start of `from` to the start of `to`.
bool copyBytes(HANDLE from, HANDLE to, std::uint64_t count) {
    if (!SetFilePointerEx(from, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
        !SetFilePointerEx(to, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return false;
    std::vector<char> buffer(std::size_t(1) << 20);
    while (count > 0) {
        const DWORD want = DWORD(std::min<std::uint64_t>(count, buffer.size()));
        DWORD got = 0, put = 0;
        if (!ReadFile(from, buffer.data(), want, &got, nullptr) || got == 0 ||
            !WriteFile(to, buffer.data(), got, &put, nullptr) || put != got)
            return false;
        count -= got;
    }
    return true;
}

} // namespace

// The old bytes into a new file in the per-user folder, synced before the first write.
bool FileReplacement::keepOldBytes() {
    wchar_t appdata[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
    const std::filesystem::path folder = n > 0 && n < MAX_PATH
                                             ? std::filesystem::path(appdata) / L"Scrivora"
                                             : std::filesystem::path();
    const auto refused = [&](unsigned long error) {
        copyRefusedIn_ = utf8Of(folder.native());
        fail(error);
        return false;
    };
    if (folder.empty())
        return refused(ERROR_PATH_NOT_FOUND);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return refused(GetLastError());
    // Named after the file, short enough for any folder.
    const std::wstring base = target_.filename().native().substr(0, 160) + L".kept";
    std::filesystem::path name;
    const HANDLE copy = createBeside(folder / base, &name);
    if (copy == INVALID_HANDLE_VALUE)
        return refused(GetLastError());
    const bool copied = copyBytes(handleOf(handle_), copy, oldSize_) && FlushFileBuffers(copy) != 0;
    const DWORD error = GetLastError();
    CloseHandle(copy);
    if (!copied) {
        DeleteFileW(name.c_str());
        return refused(error ? error : ERROR_WRITE_FAULT);
    }
    copy_ = name;
    return SetFilePointerEx(handleOf(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
}

// In place, after a failure or without a commit: the kept copy's bytes back into the file,
// and the copy removed; where that fails too, the copy stays and says where the old bytes are.
void FileReplacement::putOldBytesBack() {
    if (copy_.empty())
        return;
    if (touched_) {
        HANDLE target = handleOf(handle_);
        bool opened = false;
        if (target == INVALID_HANDLE_VALUE) {
            target = CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            opened = true;
        }
        const HANDLE copy = CreateFileW(copy_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = LONGLONG(oldSize_);
        const bool back = target != INVALID_HANDLE_VALUE && copy != INVALID_HANDLE_VALUE &&
                          copyBytes(copy, target, oldSize_) &&
                          SetFilePointerEx(target, end, nullptr, FILE_BEGIN) &&
                          SetEndOfFile(target) && FlushFileBuffers(target);
        if (copy != INVALID_HANDLE_VALUE)
            CloseHandle(copy);
        if (opened && target != INVALID_HANDLE_VALUE)
            CloseHandle(target);
        if (!back) {
            oldFile_ = OldFile::Kept;
            keptCopy_ = utf8Of(copy_.native());
            copy_.clear();
            return;
        }
        touched_ = false;
        oldFile_ = OldFile::PutBack;
    }
    DeleteFileW(copy_.c_str());
    copy_.clear();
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
    if (inPlace_)
        putOldBytesBack(); // not committed: the old bytes go back
    if (handle_)
        CloseHandle(handleOf(handle_));
    if (!temporary_.empty())
        DeleteFileW(temporary_.c_str());
}

bool FileReplacement::write(const char* data, std::size_t size) {
    if (!handle_)
        return false;
    while (!failed_ && size > 0) {
        touched_ = true;
        const DWORD chunk = DWORD(std::min<std::size_t>(size, std::size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(handleOf(handle_), data, chunk, &written, nullptr) || written == 0) {
            fail(written == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
            break;
        }
        data += written;
        size -= written;
    }
    if (failed_ && inPlace_)
        putOldBytesBack();
    return !failed_;
}

bool FileReplacement::commit() {
    if (!isOpen() || failed_)
        return false;
    const HANDLE h = handleOf(handle_);
    // In place, the file ends where the new bytes end.
    if (inPlace_ && !SetEndOfFile(h)) {
        fail(GetLastError());
        putOldBytesBack();
        return false;
    }
    const bool flushed = FlushFileBuffers(h) != 0;
    if (inPlace_ && !flushed) {
        fail(GetLastError());
        putOldBytesBack();
        return false;
    }
    handle_ = nullptr;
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
    if (inPlace_) { // the new bytes are on disk: the copy of the old ones goes
        touched_ = false;
        putOldBytesBack();
    }
    return true;
}
