// The Windows program's figures, under Wine or on Windows, each against a baseline measured in
// the same run:
//  - Start-up: the time from CreateProcess until the program's first frame is painted (its
//    window shown, it and its child windows with nothing left to paint) and its message loop
//    answers, for Scrivora.exe opening a small document (the console font beside it and a
//    settings file that an earlier run wrote, as a user has them) and for a bare window with
//    the same menu bar and icon, which loads only what any window loads. Both are started in
//    turns, each first as often, after ten starts of each that are not counted (the first
//    starts load Wine's own parts and warm the caches). win32_startup_ms and
//    win32_bare_startup_ms are the medians; win32_startup_vs_bare_ratio (goal <= 1.1) is the
//    median of the ratios of the starts made one after the other. Starts drift during a run
//    (the machine, Wine's caches), and the two starts of a pair share their moment where the
//    two medians may come from different ones: on one run here the ratio of the medians was
//    1.02 for its first half and 1.08 for its second, the pairs' 1.07 for both. The ratio of
//    the medians is win32_startup_vs_bare_median_ratio, and
//    win32_startup_vs_bare_best_ratio that of the fastest starts. win32_startup_extra_dlls
//    lists the DLLs Scrivora.exe has loaded at its first frame that the bare window has not.
//  - win32_load_ms: loading a generated file of SIZE_MIB MiB into a document, against reading
//    it whole with plain ReadFile calls into a new buffer (win32_readfile_ms);
//    win32_load_vs_readfile_ratio (goal <= 1.3). Both read from a warm cache into memory they
//    touch for the first time, as any program opening a file does: under Wine that first touch
//    costs more than the reading itself.
// Usage: scrivora_winbench SCRIVORA_EXE BARE_EXE [SIZE_MIB]
#include "documentfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <windows.h>

#include <psapi.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Whether `hwnd` and its child windows have been painted since they were shown: a shown window
// starts with all of it to paint, and WM_PAINT's BeginPaint and EndPaint (a window's own, or
// DefWindowProc's) leave nothing.
bool painted(HWND hwnd) {
    if (GetUpdateRect(hwnd, nullptr, FALSE))
        return false;
    bool all = true;
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM p) -> BOOL {
            if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
                *reinterpret_cast<bool*>(p) = false;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// The lower-case names of the DLLs `process` has loaded.
std::set<std::wstring> loadedDlls(HANDLE process) {
    std::vector<HMODULE> modules(1024);
    DWORD bytes = 0;
    if (!EnumProcessModules(process, modules.data(), DWORD(modules.size() * sizeof(HMODULE)),
                            &bytes))
        return {};
    modules.resize(std::min<std::size_t>(modules.size(), bytes / sizeof(HMODULE)));
    std::set<std::wstring> names;
    for (const HMODULE m : modules) {
        if (m == modules.front())
            continue; // the program itself
        wchar_t name[MAX_PATH] = {};
        if (GetModuleBaseNameW(process, m, name, MAX_PATH)) {
            std::wstring n = name;
            for (wchar_t& c : n)
                c = wchar_t(std::towlower(c));
            names.insert(n);
        }
    }
    return names;
}

struct Start {
    double ms = -1;              // until the first frame was painted; -1 when it never was
    std::set<std::wstring> dlls; // loaded by then
};

// Starts `exe` with `argument` and waits until its first frame is painted and its message loop
// answers; then closes its window as a user would (`close`) or ends it.
Start startOnce(const std::wstring& exe, const std::wstring& argument, bool close = false) {
    std::wstring command = L"\"" + exe + L"\" " + argument;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const auto start = Clock::now();
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return {};
    // A program's message loop first waits once its first frame is painted and nothing is left
    // in its queue: the system tells that moment (the process is idle). Waiting for it leaves
    // the system's server to the program being timed instead of asking it every millisecond.
    // Then its shown top-level window and its frame, looked for every millisecond or so when
    // they are not there yet.
    WaitForInputIdle(pi.hProcess, 60000);
    struct Found {
        DWORD pid;
        HWND hwnd;
    } found{pi.dwProcessId, nullptr};
    bool done = false;
    for (int i = 0; i < 60000 && !done; ++i) {
        if (!found.hwnd)
            EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    auto* f = reinterpret_cast<Found*>(p);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    if (pid != f->pid || !IsWindowVisible(w) || GetWindow(w, GW_OWNER))
                        return TRUE;
                    f->hwnd = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&found));
        done = found.hwnd && painted(found.hwnd);
        if (!done)
            Sleep(1);
    }
    // A message sent to it returns once its thread takes messages again: its loop waits.
    DWORD_PTR ignored = 0;
    if (done)
        done = SendMessageTimeoutW(found.hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &ignored) != 0;
    Start result;
    if (done) {
        result.ms = msSince(start);
        result.dlls = loadedDlls(pi.hProcess);
    }
    if (!(done && close && PostMessageW(found.hwnd, WM_CLOSE, 0, 0) &&
          WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0))
        TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

// The steps of one start of a profiling build (bench/win32/startupprofile.cpp), each added
// to its name's times in `steps`, which keeps the names in the order taken.
using Steps = std::vector<std::pair<std::string, std::vector<double>>>;
bool profileOnce(const std::wstring& exe, const std::wstring& argument, Steps& steps) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + exe + L"\" " + argument;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    const bool started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (started && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(readEnd);
    if (!started)
        return false;
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string name = line.substr(0, space);
        auto found = std::ranges::find(steps, name, [](const auto& step) { return step.first; });
        if (found == steps.end())
            found = steps.insert(steps.end(), {name, {}});
        found->second.push_back(std::atof(line.c_str() + space + 1));
    }
    return true;
}

double readFileMs(const fs::path& path, std::size_t size) {
    const auto start = Clock::now();
    const std::unique_ptr<char[]> memory(new char[size]);
    char* const buffer = memory.get();
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    std::size_t done = 0;
    DWORD got = 0;
    while (done < size &&
           ReadFile(h, buffer + done, DWORD(std::min<std::size_t>(size - done, 2 << 20)), &got,
                    nullptr) &&
           got > 0)
        done += got;
    CloseHandle(h);
    return msSince(start);
}

} // namespace

constexpr int kWarmUps = 10; // starts of each that are not counted

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scrivora_winbench SCRIVORA_EXE BARE_EXE [SIZE_MIB]\n");
        return 2;
    }
    const std::wstring scrivora = argv[1], bare = argv[2];
    const std::size_t mib = argc > 3 ? std::size_t(_wtoi(argv[3])) : 1024;

    // A small document to start with, as a user would.
    const fs::path folder = fs::temp_directory_path() / L"scrivora-winbench";
    fs::create_directories(folder);
    const fs::path small = folder / L"small.txt";
    {
        FILE* f = _wfopen(small.c_str(), L"wb");
        for (int i = 0; i < 100; ++i)
            std::fprintf(f, "Line %d of a small document, as typed.\r\n", i);
        std::fclose(f);
    }
    const std::wstring argument = L"\"" + small.wstring() + L"\"";
    // Not counted: the first starts, and Scrivora's first closed as a user closes it, which
    // writes its settings file. Starts keep getting faster for the first few seconds of a run
    // (Wine's own caches, the machine waking up) before they settle.
    startOnce(bare, argument);
    startOnce(scrivora, argument, true);
    for (int i = 1; i < kWarmUps; ++i) {
        startOnce(bare, argument);
        startOnce(scrivora, argument);
    }
    // A start varies by a tenth from one to the next under Wine; over a hundred pairs the
    // pairs' median stayed within two per cent from run to run here.
    constexpr int kPairs = 100;
    std::vector<double> scrivoraMs, bareMs, pairRatios;
    std::set<std::wstring> scrivoraDlls, bareDlls;
    for (int i = 0; i < kPairs; ++i) { // in turns, each first as often
        Start s, b;
        if (i % 2) {
            b = startOnce(bare, argument);
            s = startOnce(scrivora, argument);
        } else {
            s = startOnce(scrivora, argument);
            b = startOnce(bare, argument);
        }
        if (s.ms < 0 || b.ms < 0) {
            std::fprintf(stderr, "a window was not painted within a minute\n");
            return 1;
        }
        scrivoraMs.push_back(s.ms);
        bareMs.push_back(b.ms);
        pairRatios.push_back(s.ms / b.ms);
        scrivoraDlls.insert(s.dlls.begin(), s.dlls.end());
        bareDlls.insert(b.dlls.begin(), b.dlls.end());
    }
    const double s = median(scrivoraMs), b = median(bareMs);
    std::printf("win32_startup_ms: %.1f\nwin32_bare_startup_ms: %.1f\n", s, b);
    std::printf("win32_startup_vs_bare_ratio: %.3f\n", median(pairRatios));
    std::printf("win32_startup_vs_bare_median_ratio: %.3f\n", s / b);
    // The fastest start of each: on a busy machine the medians take in other programs' work.
    std::printf("win32_startup_vs_bare_best_ratio: %.3f\n",
                std::ranges::min(scrivoraMs) / std::ranges::min(bareMs));
    std::string extra;
    for (const std::wstring& dll : scrivoraDlls)
        if (!bareDlls.count(dll))
            extra += (extra.empty() ? "" : " ") + std::string(dll.begin(), dll.end());
    std::printf("win32_startup_extra_dlls: %s\n", extra.empty() ? "none" : extra.c_str());
    // The steps of both starts, from their profiling builds beside Scrivora.exe, started in
    // turns as above (the medians of a few starts each).
    const fs::path programs = fs::path(scrivora).parent_path();
    const std::wstring scrivoraProfile = (programs / L"scrivora_startupprofile.exe").wstring();
    const std::wstring bareProfile = (programs / L"scrivora_bareprofile.exe").wstring();
    if (fs::exists(scrivoraProfile) && fs::exists(bareProfile)) {
        Steps scrivoraSteps, bareSteps;
        for (int i = 0; i < 16; ++i) {
            profileOnce(i % 2 ? bareProfile : scrivoraProfile, argument,
                        i % 2 ? bareSteps : scrivoraSteps);
            profileOnce(i % 2 ? scrivoraProfile : bareProfile, argument,
                        i % 2 ? scrivoraSteps : bareSteps);
        }
        for (const auto& [name, ms] : scrivoraSteps)
            std::printf("win32_startup_step_%s_ms: %.2f\n", name.c_str(), median(ms));
        for (const auto& [name, ms] : bareSteps)
            std::printf("win32_bare_startup_step_%s_ms: %.2f\n", name.c_str(), median(ms));
    }
    std::fflush(stdout);

    // The big file: lines of text like a log, written once.
    const fs::path big = folder / L"big.txt";
    const std::size_t size = mib << 20;
    {
        std::string block;
        for (int i = 0; block.size() < (1 << 20); ++i)
            block += "2024-01-01 12:00:00 line " + std::to_string(i) + " of the generated file\r\n";
        block.resize(1 << 20);
        FILE* f = _wfopen(big.c_str(), L"wb");
        for (std::size_t i = 0; i < mib; ++i)
            std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    readFileMs(big, size); // warms the cache
    std::vector<double> readMs, loadMs;
    for (int i = 0; i < 3; ++i) {
        readMs.push_back(readFileMs(big, size));
        const auto start = Clock::now();
        const Document doc = loadDocument(big);
        loadMs.push_back(msSince(start));
    }
    const double l = median(loadMs), r = median(readMs);
    std::printf("win32_load_ms: %.1f\nwin32_readfile_ms: %.1f\n", l, r);
    std::printf("win32_load_vs_readfile_ratio: %.3f\n", l / r);
    fs::remove_all(folder);
    return 0;
}
