// Scrivora's start-up against a bare Qt window with the same menu bar, both on Wayland, in the
// compositor in WAYLAND_DISPLAY.
//
// Each program is started once with Qt's wayland platform and timed from the exec to its first
// frame: the first commit of a buffer to its window's surface, as the client's own protocol
// log (WAYLAND_DEBUG=client, on its standard error) shows it. The log is the same for both
// programs, written by the Wayland library, and its time stamps are the wall clock's
// microseconds (modulo 2^32), so the exec is taken on that clock too. Then the program is
// stopped.
//
// Prints, in milliseconds and as a ratio (goal: wayland_startup_vs_menu_qt_ratio <= 0.85):
//   wayland_startup_menu_qt_ms, wayland_startup_ms, wayland_startup_vs_menu_qt_ratio
// Usage: scrivora_waylandstartupbench SCRIVORA BARE_QT   (scripts/bench runs it)
#include "figure.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The wall clock in microseconds, cut to 32 bits as the protocol log prints it.
std::uint32_t nowUs32() {
    timespec tp{};
    clock_gettime(CLOCK_REALTIME, &tp);
    return std::uint32_t(std::uint64_t(tp.tv_sec) * 1000000u + std::uint64_t(tp.tv_nsec) / 1000u);
}

// The number after `prefix` up to the next non-digit in `line`; -1 when absent.
long numberAfter(const std::string& line, const char* prefix) {
    const std::size_t at = line.find(prefix);
    if (at == std::string::npos)
        return -1;
    return std::strtol(line.c_str() + at + std::strlen(prefix), nullptr, 10);
}

// Starts `args` with its standard error into a pipe and reads the log until the window's first
// buffer is committed; the milliseconds from the exec, or -1.
double firstFrameMs(const std::vector<std::string>& args) {
    int err[2];
    if (pipe(err) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::uint32_t start = nowUs32();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (spawned != 0) {
        close(err[0]);
        return -1;
    }

    double ms = -1;
    long windowSurface = -1;
    bool attached = false;
    std::string pending;
    char buffer[65536];
    while (ms < 0) {
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            break;
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, std::size_t(n));
        std::size_t lineEnd;
        while (ms < 0 && (lineEnd = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, lineEnd);
            pending.erase(0, lineEnd + 1);
            if (line.find("-> ") == std::string::npos)
                continue; // only the client's own requests
            if (line.find(".get_xdg_surface(") != std::string::npos) {
                windowSurface = numberAfter(line, ", wl_surface@");
                continue;
            }
            if (windowSurface < 0 || numberAfter(line, "wl_surface@") != windowSurface)
                continue;
            if (line.find(".attach(wl_buffer@") != std::string::npos)
                attached = true;
            else if (attached && line.find(".commit()") != std::string::npos) {
                // "[1234567.890]": milliseconds and microseconds of the 32-bit clock.
                const std::size_t open = line.find('[');
                const double stampMs = std::strtod(line.c_str() + open + 1, nullptr);
                const auto stamp = std::uint32_t(std::uint64_t(stampMs * 1000.0 + 0.5));
                ms = double(std::uint32_t(stamp - start)) / 1000.0;
            }
        }
    }
    kill(pid, SIGTERM);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "usage: WAYLAND_DISPLAY=... scrivora_waylandstartupbench SCRIVORA "
                             "BARE_QT\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    setenv("WAYLAND_DEBUG", "client", 1);
    // A small file, as for the start-up under X.
    char dir[] = "/tmp/scrivora-wayland-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string file = std::string(dir) + "/small.txt";
    if (std::FILE* f = std::fopen(file.c_str(), "w")) {
        for (int i = 0; i < 25; ++i)
            std::fputs("The quick brown fox jumps over the lazy dog; pack my box with ....\r\n", f);
        std::fclose(f);
    }
    // Each started once before, so that neither pays for reading its files for the first time.
    firstFrameMs({argv[2], "menus"});
    firstFrameMs({argv[1], file});
    const double menuQt = firstFrameMs({argv[2], "menus"});
    const double scrivora = firstFrameMs({argv[1], file});
    std::remove(file.c_str());
    rmdir(dir);
    if (menuQt <= 0 || scrivora <= 0) {
        std::printf("wayland_startup_error: a first frame was not seen\n");
        return 1;
    }
    figure("wayland_startup_menu_qt_ms", menuQt);
    figure("wayland_startup_ms", scrivora);
    figure("wayland_startup_vs_menu_qt_ratio", scrivora / menuQt);
    return 0;
}
