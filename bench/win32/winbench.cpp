// The Windows program's figures, under Wine or on Windows, each against a baseline measured in
// the same run:
//  - win32_startup_ms: Scrivora.exe from CreateProcess until its first frame is painted (its
//    window shown, it and its child windows with nothing left to paint) and its message loop
//    answers, against the bare window with the same menu bar, timed to the same point
//    (win32_bare_startup_ms); the ratio is win32_startup_vs_bare_ratio (goal <= 1.1), that of
//    the fastest starts win32_startup_vs_bare_best_ratio.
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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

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

// Starts `exe` with `argument`, waits until its first frame is painted and its message loop
// answers, and ends it; the milliseconds until then, -1 when that never came.
double startOnce(const std::wstring& exe, const std::wstring& argument) {
    std::wstring command = L"\"" + exe + L"\" " + argument;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const auto start = Clock::now();
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return -1;
    // Its shown top-level window, looked for every millisecond or so; then its frame, which
    // may take a few more.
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
    const double ms = done ? msSince(start) : -1;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ms;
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
    startOnce(bare, L""); // the first start of any program loads Wine's own parts
    std::vector<double> scrivoraMs, bareMs;
    const std::wstring argument = L"\"" + small.wstring() + L"\"";
    for (int i = 0; i < 20; ++i) { // in turns, each first as often
        if (i % 2) {
            bareMs.push_back(startOnce(bare, argument));
            scrivoraMs.push_back(startOnce(scrivora, argument));
        } else {
            scrivoraMs.push_back(startOnce(scrivora, argument));
            bareMs.push_back(startOnce(bare, argument));
        }
    }
    if (std::ranges::count(scrivoraMs, -1.0) || std::ranges::count(bareMs, -1.0)) {
        std::fprintf(stderr, "a window was not painted within a minute\n");
        return 1;
    }
    const double s = median(scrivoraMs), b = median(bareMs);
    std::printf("win32_startup_ms: %.1f\nwin32_bare_startup_ms: %.1f\n", s, b);
    std::printf("win32_startup_vs_bare_ratio: %.3f\n", s / b);
    // The fastest start of each: on a busy machine the medians take in other programs' work.
    std::printf("win32_startup_vs_bare_best_ratio: %.3f\n",
                std::ranges::min(scrivoraMs) / std::ranges::min(bareMs));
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
