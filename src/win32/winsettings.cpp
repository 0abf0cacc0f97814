/*
 * Locates, reads and writes the settings record. The file beside the executable is used when it
 * already opens for writing or when the folder accepts a new file; the per-user roaming folder is
 * used otherwise. readSettings follows the same choice as settingsFilePath, and writeSettingsFile
 * replaces the whole record through FileReplacement.
 */
#include "winsettings.h"

#include "filereplacement.h"
#include "latebinding.h"
#include "messagetexts.h"
#include "scrivoraerror.h"
#include "win32names.h"

#include <shlobj.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kFileName[] = L"Scrivora.cfg";

// Whether a new file may be made in `folder`: tried with a file that the system deletes when
// its handle closes, since Windows has no way to ask short of trying.
bool folderTakesNewFiles(const fs::path& folder) {
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the probe's name is taken, and the next attempt
    // tries another name. Any other error means the folder refuses, and ten taken names count as a
    // refusal too.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const fs::path probe = folder / (L"Scrivora.cfg." + std::to_wstring(GetTickCount()) + L"." +
                                         std::to_wstring(attempt));
        const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

HANDLE openReadWrite(const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

fs::path programFolder() {
    // A buffer of 32768 characters covers long paths; the name is then cut to the length
    // GetModuleFileNameW reports.
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), DWORD(name.size())));
    return fs::path(name).parent_path();
}

fs::path userSettingsFilePath() {
    PWSTR appData = nullptr;
    fs::path folder;
    // If the known folder cannot be found, folder stays empty and the result is the relative path
    // Scrivora\Scrivora.cfg.
    if (SUCCEEDED(LATE_BOUND(L"shell32.dll", SHGetKnownFolderPath)(FOLDERID_RoamingAppData, 0,
                                                                   nullptr, &appData)))
        folder = appData;
    // The string is freed whether or not the call succeeded.
    LATE_BOUND(L"ole32.dll", CoTaskMemFree)(appData);
    return folder / L"Scrivora" / kFileName;
}

fs::path settingsFilePath() {
    const fs::path beside = programFolder() / kFileName;
    const HANDLE existing = openReadWrite(beside);
    if (existing != INVALID_HANDLE_VALUE) {
        CloseHandle(existing);
        return beside;
    }
    return folderTakesNewFiles(programFolder()) ? beside : userSettingsFilePath();
}

namespace {

std::optional<WindowSettingsBytes> readOpened(HANDLE h) {
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    WindowSettingsBytes bytes{};
    DWORD got = 0;
    const BOOL ok = ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(h);
    // A short read, including an empty file, gives nothing rather than a partial record.
    if (!ok || got != bytes.size())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<WindowSettingsBytes> readSettingsFile(const fs::path& path) {
    return readOpened(openReadWrite(path));
}

// As settingsFilePath() chooses, with the file beside the program opened once.
std::optional<WindowSettingsBytes> readSettings() {
    if (const HANDLE beside = openReadWrite(programFolder() / kFileName);
        beside != INVALID_HANDLE_VALUE)
        return readOpened(beside);
    // A writable folder with no file beside the program means the defaults are used; the per-user
    // file is not consulted.
    if (folderTakesNewFiles(programFolder()))
        return std::nullopt; // the settings will be written beside the program
    return readSettingsFile(userSettingsFilePath());
}

void writeSettingsFile(const fs::path& path, const WindowSettingsBytes& bytes) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored); // a failure shows in the write
    FileReplacement file(path, WindowSettingsSize);
    if (!file.isOpen() || !file.write(bytes.data(), bytes.size()) || !file.commit())
        throw ScrivoraError(messagetexts::cannotCreateFile(utf8Name(path)));
}
