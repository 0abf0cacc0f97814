// Running a piece of a test as the unprivileged user `nobody`. The tests run as root, whom
// file modes do not stop; a child process that has given up root meets them as a user does.
#pragma once

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace asnobody {

constexpr int kCannotDropRoot = 77;
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as `nobody` and gives its result (0..255), kCannotDropRoot
// when the child could not become `nobody`, or -1 when it did not end normally. The child
// ends with _exit, so nothing of the test framework runs twice.
inline int run(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kCannotDropRoot);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace asnobody
