// Scrivora's start-up against a bare Qt window's, under the X server in DISPLAY.
//
// Each program is started in turn, the same number of times, and timed from the exec to its
// first frame: the moment its top-level window has been painted all over. The X server says
// so itself through the DAMAGE extension: every window created on the root gets a damage
// object at once, and the first report whose bounding box covers the whole window, on a
// window whose _NET_WM_PID is the child's, ends the turn. The same watch for both programs,
// and nothing added to either. Then the program is stopped.
//
// A turn whose first frame was missed (its damage object came too late, on a loaded machine)
// ends without a full report; the pair is then run again.
//
// Prints, in milliseconds and as a ratio (goal: startup_vs_bare_qt_ratio <= 1.2):
//   startup_bare_qt_ms        median start of the bare window
//   startup_ms                median start of Scrivora with a 2 KB file
//   startup_vs_bare_qt_ratio  median of the ratios of the pairs
// and the same for the processor time the program's threads took until that frame
// (startup_bare_qt_cpu_ms, startup_cpu_ms, startup_cpu_vs_bare_qt_ratio), which waits for
// nothing and so says more than the clock on a busy machine; threads that worked in parallel
// count in full. Then the same pairs against the bare window with a menu bar of four menus
// (`BARE_QT menus`): startup_menu_qt_ms, startup_vs_menu_qt_ratio and
// startup_cpu_vs_menu_qt_ratio, the part of the start that is Scrivora's own beyond what
// showing any menu costs. Last, that menu window against the bare one
// (menu_qt_vs_bare_qt_ratio, menu_qt_cpu_vs_bare_qt_ratio): what a menu bar alone adds to a
// Qt window's start, the least any program with one pays.
// Usage: scrivora_startupbench SCRIVORA BARE_QT [PAIRS]   (scripts/bench runs it)
#include "figure.h"
#include "timing.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {


struct Failure {
    std::string what;
};


// The processor time all threads of `pid` have run so far, those already ended included, in
// milliseconds (the process's CPU-time clock, in nanoseconds).
double cpuMs(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0)
        return -1;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One start: milliseconds from the exec to the first frame, and the processor time until then.
struct Start {
    double ms = -1;
    double cpuMs = -1;
};

// The connection to the X server and what the watch needs from it.
class Watch {
public:
    Watch() {
        int screenNumber = 0;
        c_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c_))
            throw Failure{"cannot connect to the X server (is DISPLAY set?)"};
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (; screenNumber > 0 && it.rem; --screenNumber)
            xcb_screen_next(&it);
        root_ = it.data->root;

        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!ext || !ext->present)
            throw Failure{"the X server has no DAMAGE extension"};
        damageNotify_ = std::uint8_t(ext->first_event + XCB_DAMAGE_NOTIFY);
        // The extension must be told the version the client speaks before any other request.
        std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));

        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            throw Failure{"cannot intern _NET_WM_PID"};
        pidAtom_ = atom->atom;
        std::free(atom);

        // Tells of every window created on the root, whoever creates it.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~Watch() { xcb_disconnect(c_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Starts `argv`, waits for its first full frame and stops it. The figures are negative
    // when no frame was seen in time.
    Start launch(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        std::vector<xcb_damage_damage_t> damages;
        pid_t pid = 0;
        const auto start = Clock::now();
        const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0)
            throw Failure{argv[0] + ": " + std::strerror(err)};

        Start result;
        const auto deadline = start + std::chrono::seconds(10);
        while (result.ms < 0 && Clock::now() < deadline) {
            xcb_generic_event_t* ev = xcb_poll_for_event(c_);
            if (!ev) {
                if (xcb_connection_has_error(c_))
                    throw Failure{"lost the X server"};
                pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
                ::poll(&p, 1, int(std::max(1.0, msBetween(Clock::now(), deadline))));
                continue;
            }
            const auto at = Clock::now();
            const std::uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Errors (an input-only window, one already gone) come back as events and
                // are passed over below.
                const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
                const xcb_damage_damage_t d = xcb_generate_id(c_);
                xcb_damage_create(c_, d, e->window, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
                xcb_flush(c_);
                damages.push_back(d);
            } else if (type == damageNotify_) {
                const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
                const bool whole = e->area.x <= 0 && e->area.y <= 0 &&
                                   e->area.width >= e->geometry.width &&
                                   e->area.height >= e->geometry.height;
                if (whole && ownerPid(e->drawable) == pid)
                    result = {msBetween(start, at), cpuMs(pid)};
            }
            std::free(ev);
        }

        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Damage objects of windows already destroyed went with them; those errors are
        // read and dropped with the next turn's events.
        for (const xcb_damage_damage_t d : damages)
            xcb_damage_destroy(c_, d);
        xcb_flush(c_);
        return result;
    }

private:
    pid_t ownerPid(xcb_window_t window) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            pid = pid_t(*static_cast<std::uint32_t*>(xcb_get_property_value(r)));
        std::free(r);
        return pid;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
    std::uint8_t damageNotify_ = 0;
};

// A 2 KB text of 80-byte CR LF lines, DOS frame characters included, in a folder of its own.
std::string writeSmallFile(const std::string& dir) {
    const std::string path = dir + "/small.txt";
    std::string text;
    for (int i = 0; text.size() < 2048; ++i) {
        std::string line = i % 8 == 0 ? std::string(78, '\xCD') : "\xBA Line " + std::to_string(i);
        line.resize(78, ' ');
        text += line + "\r\n";
    }
    text.resize(2048);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        throw Failure{"cannot write " + path};
    return path;
}

// The medians of one program's starts against another program's, taken in pairs.
struct Comparison {
    double otherMs, ms, ratio;      // to the first frame
    double otherCpu, cpu, cpuRatio; // processor time until then
    int misses;                     // pairs run again after a missed first frame
};

// Starts `program` and `other` in turn, `pairs` times each.
Comparison compare(Watch& watch, const std::vector<std::string>& program,
                   const std::vector<std::string>& other, int pairs) {
    std::vector<double> otherMs, programMs, ratios, otherCpu, programCpu, cpuRatios;
    int misses = 0;
    for (int i = 0; i < pairs; ++i) {
        // Each goes first in every other pair, so that neither gains from the order.
        Start b, s;
        if (i % 2) {
            s = watch.launch(program);
            b = watch.launch(other);
        } else {
            b = watch.launch(other);
            s = watch.launch(program);
        }
        if (b.ms <= 0 || s.ms <= 0 || b.cpuMs <= 0 || s.cpuMs <= 0) {
            if (++misses > pairs)
                throw Failure{"no first frame was seen (is a compositor hiding it?)"};
            --i;
            continue;
        }
        otherMs.push_back(b.ms);
        programMs.push_back(s.ms);
        ratios.push_back(s.ms / b.ms);
        otherCpu.push_back(b.cpuMs);
        programCpu.push_back(s.cpuMs);
        cpuRatios.push_back(s.cpuMs / b.cpuMs);
    }
    return {median(otherMs),    median(programMs), median(ratios), median(otherCpu),
            median(programCpu), median(cpuRatios), misses};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scrivora_startupbench SCRIVORA BARE_QT [PAIRS]\n");
        return 2;
    }
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    // The programs talk to the same X server as the watch.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    char dirTemplate[] = "/tmp/scrivora-startup-XXXXXX";
    if (!::mkdtemp(dirTemplate)) {
        std::perror("scrivora_startupbench: temporary folder");
        return 1;
    }
    const std::string dir = dirTemplate;
    int rc = 0;
    try {
        const std::string file = writeSmallFile(dir);
        const std::vector<std::string> scrivora{argv[1], file};
        const std::vector<std::string> bare{argv[2]};
        const std::vector<std::string> menuWindow{argv[2], "menus"};
        Watch watch;
        // Once each first, so that both find the font and icon caches warm.
        watch.launch(bare);
        watch.launch(scrivora);
        const Comparison b = compare(watch, scrivora, bare, pairs);
        figure("startup_bare_qt_ms", b.otherMs);
        figure("startup_ms", b.ms);
        figure("startup_vs_bare_qt_ratio", b.ratio);
        figure("startup_bare_qt_cpu_ms", b.otherCpu);
        figure("startup_cpu_ms", b.cpu);
        figure("startup_cpu_vs_bare_qt_ratio", b.cpuRatio);
        const Comparison m = compare(watch, scrivora, menuWindow, pairs);
        figure("startup_menu_qt_ms", m.otherMs);
        figure("startup_vs_menu_qt_ratio", m.ratio);
        figure("startup_cpu_vs_menu_qt_ratio", m.cpuRatio);
        const Comparison f = compare(watch, menuWindow, bare, pairs);
        figure("menu_qt_vs_bare_qt_ratio", f.ratio);
        figure("menu_qt_cpu_vs_bare_qt_ratio", f.cpuRatio);
        const int misses = b.misses + m.misses + f.misses;
        if (misses > 0)
            std::printf("note: %d pairs were run again after a missed first frame\n", misses);
    } catch (const Failure& f) {
        std::fprintf(stderr, "scrivora_startupbench: %s\n", f.what.c_str());
        rc = 1;
    }
    std::remove((dir + "/small.txt").c_str());
    ::rmdir(dir.c_str());
    return rc;
}
