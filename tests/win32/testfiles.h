// Files for the Windows tests: a fresh, empty folder per test, removed afterwards, and whole
// files written and read back as bytes.
#pragma once

#include "wintest.h"

#include <filesystem>
#include <set>
#include <string>
#include <windows.h>

namespace wintest {

// Each object makes its own folder under the system's temporary path, named from the process id
// and a running count, so two folders in one process, or in two processes running at once, never
// share a name. Copying is deleted so that only one object ever removes a given folder.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        path_ = std::filesystem::path(base) /
                (L"scrivora-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(counter()++));
        // A folder left behind by an earlier run with the same process id and count is cleared
        // first, so each test starts empty. These calls throw on failure.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal, such as a file still held open, from
        // throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::wstring& name) const { return path_ / name; }
    // The names in the folder, to show that nothing was left behind.
    std::set<std::wstring> names() const {
        std::set<std::wstring> all;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            all.insert(entry.path().filename().wstring());
        return all;
    }

private:
    // The count is shared by every TempFolder in the program and goes up once per construction, so
    // the first folder ends in "-0" and the second in "-1".
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file. Share mode 0 keeps other handles out while it is
    // written.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(h != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    // The handle is closed before the check, because CHECK throws on failure and would otherwise
    // leave it open.
    CloseHandle(h);
    CHECK(ok && written == bytes.size());
}

// The file's bytes, or "<unreadable>".
inline std::string readFile(const std::filesystem::path& path) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<unreadable>";
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // ReadFile reports the end of the file as success with got == 0, which ends the loop. A failed
    // read also ends it, and whatever was read before is returned.
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

} // namespace wintest
