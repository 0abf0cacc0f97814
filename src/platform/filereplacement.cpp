// The new file is made nameless (O_TMPFILE) where the file system allows it and named only
// once its bytes are synced, just before the rename: a save that dies half way leaves no
// file behind. Where it does not, the new file gets a short random name of its own, created
// with O_EXCL so it is never one that was there before. Either way its mode comes from the
// umask like any new file's until the old file's metadata is copied onto it.
#include "filereplacement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kTemporaryPrefix = ".scrivora-";
constexpr std::string_view kKeptSuffix = ".kept-";
constexpr std::size_t kRandomLetters = 6;

int openRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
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

std::string randomName(std::string_view prefix) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    std::string name(prefix);
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        name += kLetters[letter(random)];
    return name;
}

// Gives the nameless file `fd` the name `name` in `folder`. Linking by the descriptor itself
// needs a privilege; through /proc it needs none.
bool linkNameless(int fd, int folder, const std::string& name) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the nameless file `fd` a new name starting with `prefix` in `folder`.
bool nameNameless(int fd, int folder, std::string_view prefix, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = randomName(prefix);
        if (linkNameless(fd, folder, candidate)) {
            *name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Creates a new, empty file in `folder`: nameless where the file system can make one and we
// can name it later (*name left empty), otherwise under a new name starting with `prefix`.
// -1 with errno set when the folder refuses it.
int createIn(int folder, std::string_view prefix, std::string* name, int access, mode_t mode) {
    name->clear();
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = openRetrying(folder, ".", O_TMPFILE | access, mode);
        // Without O_TMPFILE in the kernel or the file system, another error says so.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = randomName(prefix);
        const int fd = openRetrying(folder, candidate.c_str(), O_CREAT | O_EXCL | access, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0)
                *name = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Copies the first `size` bytes of `from` over the first bytes of `to`, in the kernel where
// it can (which may share the blocks rather than copy them).
bool copyBytes(int from, int to, std::uint64_t size) {
    constexpr std::size_t kStep = std::size_t(1) << 30;
    loff_t in = 0, out = 0;
    bool inKernel = true;
    std::vector<char> buffer;
    while (std::uint64_t(in) < size) {
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(size - std::uint64_t(in), kStep));
        if (inKernel) {
            const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n == 0) { // the file is shorter than it was
                errno = EIO;
                return false;
            }
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return false;
            inKernel = false;
            buffer.resize(std::size_t(1) << 20);
        }
        const ssize_t got = ::pread(from, buffer.data(), std::min(want, buffer.size()), in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, std::size_t(got - done), out);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
            out += put;
        }
        in += got;
    }
    return true;
}

// The names of a file's extended attributes, each ended by a NUL.
template <typename List> std::vector<char> attributeNames(List list) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size <= 0)
            return {};
        names.resize(std::size_t(size));
        const ssize_t got = list(names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            return names;
        }
        if (errno != ERANGE) // grown meanwhile: ask again
            return {};
    }
}

std::vector<std::string_view> split(const std::vector<char>& names) {
    std::vector<std::string_view> list;
    for (std::size_t at = 0; at < names.size();) {
        const std::string_view name(names.data() + at);
        list.push_back(name);
        at += name.size() + 1;
    }
    return list;
}

// The extended attributes of the file at `from` (ACLs among them) onto `to`, and none
// besides (a folder's default ACL gives a new file one of its own). What we may not set (a
// security attribute, another user's) is left out.
void copyAttributes(const char* from, int to) {
    const std::vector<char> fromNames =
        attributeNames([&](char* list, std::size_t size) { return ::listxattr(from, list, size); });
    const std::vector<char> toNames =
        attributeNames([&](char* list, std::size_t size) { return ::flistxattr(to, list, size); });
    const std::vector<std::string_view> wanted = split(fromNames);
    for (const std::string_view name : split(toNames))
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            ::fremovexattr(to, name.data());
    std::vector<char> value;
    for (const std::string_view name : wanted) {
        const ssize_t size = ::getxattr(from, name.data(), nullptr, 0);
        if (size < 0)
            continue;
        value.resize(std::size_t(size));
        const ssize_t got = ::getxattr(from, name.data(), value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(to, name.data(), value.data(), std::size_t(got), 0);
    }
}

// The old file's owner, group, attributes and mode onto the new file `to`.
void copyMetadata(const char* from, const struct stat& old, int to) {
    // Owner first: a change of owner clears the set-id bits that the mode restores. The ACL
    // before the mode, which then sets the ACL's mask to the old group bits, as it was.
    [[maybe_unused]] const int owned = ::fchown(to, old.st_uid, old.st_gid);
    copyAttributes(from, to);
    [[maybe_unused]] const int moded = ::fchmod(to, old.st_mode & 07777);
}

// Where the old bytes of a file written in place are kept meanwhile: the per-user folder the
// settings fall back to. Empty when there is no home to put it in.
std::string keptFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/Scrivora";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/')
        home = variable;
    else if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir)
        home = user->pw_dir;
    return home.empty() ? std::string() : home + "/.config/Scrivora";
}

// Makes the folder `path` (absolute) and those above it, as far as they are missing.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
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

FileReplacement::FileReplacement(const std::filesystem::path& path, std::uint64_t size) {
    const std::string& name = path.native();
    if (name.empty()) {
        fail(ENOENT);
        return;
    }
    target_ = followLinks(name);
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        fail(ELOOP); // a loop, or a chain too long to follow
        return;
    }
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        fail(errno);
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        fail(S_ISDIR(st.st_mode) ? EISDIR : -1);
        return;
    }
    const std::size_t slash = target_.rfind('/');
    base_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target_.substr(0, slash);
    if (base_.empty()) {
        fail(EISDIR);
        return;
    }
    folder_ = openRetrying(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY);
    if (folder_ < 0) {
        fail(errno);
        return;
    }
    if (exists)
        oldFile_ = OldFile::Whole;
    // A new file would part this one from its other names.
    if (exists && st.st_nlink > 1) {
        openInPlace(size, st);
        return;
    }
    fd_ = createIn(folder_, kTemporaryPrefix, &temporary_, O_WRONLY, 0666);
    if (fd_ >= 0) {
        if (exists)
            copyMetadata(target_.c_str(), st, fd_);
        return;
    }
    // The folder may not be written; the file itself perhaps may.
    const int error = errno;
    if (exists && (error == EACCES || error == EPERM))
        openInPlace(size, st);
    else
        fail(error);
}

FileReplacement::~FileReplacement() {
    if (inPlace_ && !committed_)
        putOldBytesBack();
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlinkat(folder_, temporary_.c_str(), 0);
    if (copy_ >= 0)
        ::close(copy_);
    if (copyFolder_ >= 0)
        ::close(copyFolder_);
    if (folder_ >= 0)
        ::close(folder_);
}

void FileReplacement::fail(int error) {
    if (!failed_)
        error_ = error;
    failed_ = true;
}

std::string FileReplacement::reason() const {
    if (error_ == -1)
        return "Not a regular file";
    return error_ == 0 ? std::string() : std::generic_category().message(error_);
}

// Before a byte of the file is written: the file opened, the room for the new bytes reserved
// and the old bytes copied. A failure on the way leaves the file untouched.
void FileReplacement::openInPlace(std::uint64_t size, const struct stat& old) {
    inPlace_ = true;
    fd_ = openRetrying(AT_FDCWD, target_.c_str(), O_WRONLY);
    struct stat now {};
    if (fd_ >= 0 && (::fstat(fd_, &now) != 0 || !S_ISREG(now.st_mode))) {
        ::close(fd_);
        fd_ = -1;
        errno = EINVAL;
    }
    if (fd_ < 0) {
        fail(errno == EINVAL ? -1 : errno);
        return;
    }
    oldSize_ = std::uint64_t(now.st_size);
    oldMode_ = unsigned(old.st_mode & 07777);
    reserved_ = size;
    if (size > 0) {
        int reserved;
        do {
            reserved = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
        } while (reserved != 0 && errno == EINTR);
        // Where the file system cannot reserve, the kept copy is what makes a failure safe.
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            fail(errno);
            return;
        }
    }
    keepOldBytes();
}

// Copies the old bytes to a new file in the per-user folder, named once complete and synced.
bool FileReplacement::keepOldBytes() {
    const std::string folder = keptFolder();
    const auto refused = [&](int error) {
        copyRefusedIn_ = folder;
        fail(error);
        return false;
    };
    if (folder.empty())
        return refused(ENOENT);
    if (!makeFolders(folder))
        return refused(errno);
    copyFolder_ = openRetrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (copyFolder_ < 0)
        return refused(errno);
    const int source = openRetrying(AT_FDCWD, target_.c_str(), O_RDONLY);
    if (source < 0) {
        fail(errno);
        return false;
    }
    const std::string prefix =
        base_.substr(0, NAME_MAX - kKeptSuffix.size() - kRandomLetters) + std::string(kKeptSuffix);
    std::string name;
    copy_ = createIn(copyFolder_, prefix, &name, O_RDWR, 0600);
    const bool copied = copy_ >= 0 && copyBytes(source, copy_, oldSize_) && ::fsync(copy_) == 0 &&
                        (!name.empty() || nameNameless(copy_, copyFolder_, prefix, &name));
    const int error = errno;
    ::close(source);
    if (!copied) {
        if (copy_ >= 0)
            ::close(copy_);
        copy_ = -1;
        if (!name.empty())
            ::unlinkat(copyFolder_, name.c_str(), 0);
        return refused(error);
    }
    ::fsync(copyFolder_);
    copyName_ = name;
    copyPath_ = folder + '/' + name;
    return true;
}

// In place, after a failure or without a commit: the kept copy's bytes back into the file,
// and the copy removed; where that fails too, the copy stays and says where the old bytes are.
void FileReplacement::putOldBytesBack() {
    if (copy_ < 0)
        return;
    if (touched_) {
        const bool back = copyBytes(copy_, fd_, oldSize_) &&
                          ::ftruncate(fd_, off_t(oldSize_)) == 0 && ::fsync(fd_) == 0;
        if (!back) {
            oldFile_ = OldFile::Kept;
            keptCopy_ = copyPath_;
            ::close(copy_);
            copy_ = -1;
            return;
        }
        restoreMode();
        touched_ = false;
        oldFile_ = OldFile::PutBack;
    }
    ::unlinkat(copyFolder_, copyName_.c_str(), 0);
    ::close(copy_);
    copy_ = -1;
}

// Writing a file clears its set-id bits, unless the writer may keep them: set them again.
void FileReplacement::restoreMode() {
    struct stat now {};
    if (::fstat(fd_, &now) == 0 && unsigned(now.st_mode & 07777) != oldMode_) [[maybe_unused]]
        const int moded = ::fchmod(fd_, mode_t(oldMode_));
}

bool FileReplacement::write(const char* data, std::size_t size) {
    if (fd_ < 0)
        return false;
    while (!failed_ && size > 0) {
        touched_ = true;
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            break;
        }
        data += n;
        size -= std::size_t(n);
        written_ += std::uint64_t(n);
    }
    if (failed_ && inPlace_)
        putOldBytesBack();
    return !failed_;
}

bool FileReplacement::commit() {
    if (fd_ < 0)
        return false;
    const bool done = !failed_ && (inPlace_ ? commitInPlace() : commitNew());
    if (!done && inPlace_)
        putOldBytesBack();
    return done;
}

bool FileReplacement::commitNew() {
    if (::fsync(fd_) != 0 ||
        (temporary_.empty() && !nameNameless(fd_, folder_, kTemporaryPrefix, &temporary_))) {
        fail(errno);
        return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail(errno);
        return false;
    }
    // Held open across the rename, the old file is freed when this is closed, not in the
    // rename. (Non-blocking, should something other than a file have taken its place.)
    const int old = openRetrying(folder_, base_.c_str(), O_RDONLY | O_NONBLOCK);
    if (::renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) != 0) {
        fail(errno);
        if (old >= 0)
            closeKeepingErrno(old);
        return false;
    }
    temporary_.clear();
    committed_ = true;
    // The folder is not synced: its entry names the old bytes or the new, both whole on disk.
    if (old >= 0)
        closeLater(old);
    return true;
}

bool FileReplacement::commitInPlace() {
    // The file ends where the new bytes end (the reservation past them is let go too).
    if ((written_ < oldSize_ || written_ < reserved_) && ::ftruncate(fd_, off_t(written_)) != 0) {
        fail(errno);
        return false;
    }
    if (::fsync(fd_) != 0) {
        fail(errno);
        return false;
    }
    restoreMode();
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
    if (copy_ >= 0) {
        ::unlinkat(copyFolder_, copyName_.c_str(), 0);
        ::close(copy_);
        copy_ = -1;
    }
    return true;
}
