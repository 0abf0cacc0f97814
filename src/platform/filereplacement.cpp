// The new file is named after the target with a random suffix and created with O_EXCL, so it
// is never one that was there before; its mode then comes from the umask like any new file.
#include "filereplacement.h"


#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

int openRetrying(const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The file a chain of symbolic links ends at (the path itself when it is no link). A link
// that points nowhere gives the name it points to, where the file will be created.
std::string followLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || n == ssize_t(sizeof link))
            break;
        const std::string target(link, std::size_t(n));
        const std::size_t slash = path.rfind('/');
        path = target.front() == '/' || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
    return path;
}

// Creates a new, empty file beside `target`; -1 with errno set when the folder refuses it.
int createBeside(const std::string& target, std::string* name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = target + '.';
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[letter(random)];
        const int fd = openRetrying(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *name = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Closes `fd` on a thread of its own. Closing the last reference to a replaced file frees its
// blocks, which for a file of a gigabyte takes about as long as a third of writing it anew: the
// save is whole before that, so the user need not wait for it.
void closeLater(int fd) {
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

} // namespace

FileReplacement::FileReplacement(const std::filesystem::path& path) {
    const std::string& name = path.native();
    if (name.empty())
        return;
    target_ = followLinks(name);
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return; // a loop, or a chain too long to follow
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return;
    std::string temporary;
    fd_ = createBeside(target_, &temporary);
    if (fd_ >= 0) {
        temporary_ = temporary;
        if (exists) {
            // Owner first: a change of owner clears the set-id bits that the mode restores.
            [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
            [[maybe_unused]] const int moded = ::fchmod(fd_, st.st_mode & 07777);
        }
        return;
    }
    // The folder may not be written, or the new file's longer name is too long for it; the
    // file itself perhaps may be written.
    const bool refused = errno == EACCES || errno == EPERM || errno == ENAMETOOLONG;
    if (exists && refused)
        fd_ = openRetrying(target_.c_str(), O_WRONLY | O_TRUNC);
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool FileReplacement::write(const char* data, std::size_t size) {
    while (!failed_ && size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        data += n;
        size -= std::size_t(n);
    }
    return !failed_;
}

bool FileReplacement::commit() {
    if (!isOpen() || failed_)
        return false;
    failed_ = true; // until the last step has succeeded
    const int fd = fd_;
    fd_ = -1;
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced)
        return false;
    if (!temporary_.empty()) {
        // Held open across the rename, the old file is freed when this is closed, not in the
        // rename. (Non-blocking, should something other than a file have taken its place.)
        const int old = openRetrying(target_.c_str(), O_RDONLY | O_NONBLOCK);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            if (old >= 0)
                ::close(old);
            return false;
        }
        temporary_.clear();
        if (old >= 0)
            closeLater(old);
    }
    failed_ = false;
    return true;
}
