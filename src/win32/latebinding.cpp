#include "latebinding.h"

#include "scrivoraerror.h"

#include <string>

namespace {

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

} // namespace

FARPROC lateBoundAddress(const wchar_t* dll, const char* function) {
    HMODULE module = GetModuleHandleW(dll);
    // From the system folder, never a file of that name beside the program or elsewhere on
    // the path; by its name, so that a manifest's choice of a version still applies. Windows 7
    // without its loader update refuses the flag: there the system folder's file by its full
    // name.
    if (!module)
        module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        std::wstring path(MAX_PATH, L'\0');
        path.resize(GetSystemDirectoryW(path.data(), UINT(path.size())));
        if (!path.empty())
            module = LoadLibraryW((path + L'\\' + dll).c_str());
    }
    if (!module)
        throw ScrivoraError("Cannot load " + narrow(dll));
    const FARPROC address = GetProcAddress(module, function);
    if (!address)
        throw ScrivoraError("Cannot find " + std::string(function) + " in " + narrow(dll));
    return address;
}
