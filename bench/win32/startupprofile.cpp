// The profile of Scrivora.exe's start: the program itself (its winmain.cpp is built into this
// one) with its start-up marks (startupsteps.h) timed with QueryPerformanceCounter. It writes
// each step's milliseconds since the step before to its standard output as "STEP MS" lines,
// the first being "process", from the process's creation to the C runtime's start (the loader
// and the DLLs it loads), and ends at the first "painted" mark. A step taken again is named
// with its count ("settings_2" the second time). scrivora_winbench runs it and prints the
// medians.
#include "startupsteps.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <windows.h>

namespace {

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

std::uint64_t ticks(const FILETIME& t) {
    return std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

double last = 0;
std::string lines;
std::map<std::string, int> taken;

void addLine(std::string name, double ms) {
    char text[32];
    std::snprintf(text, sizeof text, " %.2f\n", ms);
    lines += name + text;
}

void mark(const char* step) {
    const double now = nowMs();
    std::string name = step;
    if (const int n = ++taken[name]; n > 1)
        name += "_" + std::to_string(n);
    addLine(name, now - last);
    last = nowMs(); // the writing above is not counted
    if (name == "painted") {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), lines.data(), DWORD(lines.size()), &written,
                  nullptr);
        ExitProcess(0);
    }
}

// Before the program's own code: the time since the process was created, and the hook set.
const bool installed = [] {
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    addLine("process", double(ticks(now) - ticks(created)) / 1e4);
    last = nowMs();
    StartupStepHook = &mark;
    return true;
}();

} // namespace
