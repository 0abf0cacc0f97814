// Saves that meet a fault, on both roads a save takes: a new file renamed over the old one,
// and in place (a file with other hard links; a file in a folder that refuses new files, saved
// as the user nobody). The faults: a full file system (an 8 MiB tmpfs, and an ext4 image on a
// loop device), the saving process killed half way, a write error (a file size limit). After
// each, the file is wholly its old bytes or wholly the new ones (in place and killed: the kept
// copy holds the old bytes whole), nothing is left beside it, the message says what happened,
// and the next save succeeds. Then what a save keeps of a file: mode, owner and group,
// extended attributes, ACLs.
//
// Each save runs in a process of its own (savefaults_helper), so that it can be killed and can
// run as another user: the tests run as root, whom file modes do not stop.
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotDropRoot = 77;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The names in a folder, read straight from it (names that are not UTF-8 included).
QList<QByteArray> entriesOf(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
                std::strcmp(entry->d_name, "lost+found") != 0)
                names.append(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readNative(const QByteArray& name) {
    QByteArray bytes;
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

bool writeNative(const QByteArray& name, const QByteArray& bytes, mode_t mode = 0644) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written && ::chmod(name.constData(), mode) == 0;
}

// Bytes that differ from place to place, so a block out of place shows.
QByteArray pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251 + i / 4096);
    return bytes;
}

void removeAllIn(const QByteArray& folder) {
    for (const QByteArray& name : entriesOf(folder)) {
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            ::chmod(path.constData(), 0755);
            removeAllIn(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
}

qint64 inodeOf(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_ino) : -1;
}

struct Saved {
    int exitCode = -1; // -1: it did not end normally
    bool killed = false;
    QByteArray output;
};

struct SaveOptions {
    QByteArray config; // XDG_CONFIG_HOME
    bool asNobody = false;
    rlim_t sizeLimit = 0; // a file size limit, 0 for none
    bool killHalfWay = false;
};

// Saves the bytes of `source` over `target` in a process of its own.
Saved save(const QByteArray& source, const QByteArray& target, const SaveOptions& options) {
    // Everything the child needs is made before it forks.
    std::vector<QByteArray> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0)
            environment.emplace_back(*variable);
    environment.push_back("XDG_CONFIG_HOME=" + options.config);
    std::vector<char*> envp;
    for (QByteArray& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray helper = SAVE_HELPER;
    QByteArray sourceArg = source, targetArg = target, stopArg = "--stop-after-first-block";
    char* argv[] = {const_cast<char*>(helper.constData()), sourceArg.data(), targetArg.data(),
                    options.killHalfWay ? stopArg.data() : nullptr, nullptr};
    int out[2];
    Saved saved;
    if (::pipe2(out, O_CLOEXEC) != 0)
        return saved;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (options.sizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{options.sizeLimit, options.sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kCannotDropRoot);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        saved.output.append(buffer, n);
        if (options.killHalfWay && !saved.killed && saved.output.contains("writing\n")) {
            ::kill(pid, SIGKILL);
            saved.killed = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    saved.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saved;
}

} // namespace

class SaveFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void faults_data();
    void faults();
    void metadataSurvives_data();
    void metadataSurvives();

private:
    QByteArray path(const char* name) const { return native(dir_->path()) + '/' + name; }
    // Makes `folder` the folder of a save on `road`: a file `name` of `old` bytes in it, and
    // for the hard-link road a second name of it, "other".
    void prepare(const QString& road, const QByteArray& folder, const QByteArray& name,
                 const QByteArray& old, mode_t mode);

    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray tmpfs_, ext4_; // mount points; empty when the mount was refused
    QString tmpfsRefused_, ext4Refused_;
};

void SaveFaultsTest::initTestCase() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The user nobody passes through to the folders and the helper.
    QCOMPARE(::chmod(native(dir_->path()).constData(), 0755), 0);

    const QByteArray tmpfs = path("tmpfs");
    QCOMPARE(::mkdir(tmpfs.constData(), 0755), 0);
    if (::mount("tmpfs", tmpfs.constData(), "tmpfs", 0, "size=8m,mode=0755") == 0)
        tmpfs_ = tmpfs;
    else
        tmpfsRefused_ = QString::fromLocal8Bit(std::strerror(errno));

    const QByteArray ext4 = path("ext4");
    const QByteArray image = path("ext4.img");
    QCOMPARE(::mkdir(ext4.constData(), 0755), 0);
    QFile file(QString::fromLocal8Bit(image));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(16) << 20));
    file.close();
    QProcess mkfs;
    mkfs.start("mkfs.ext4", {"-q", "-F", "-m", "0", QString::fromLocal8Bit(image)});
    QProcess mount;
    if (!mkfs.waitForFinished(60000) || mkfs.exitCode() != 0) {
        ext4Refused_ = "mkfs.ext4: " + QString::fromLocal8Bit(mkfs.readAllStandardError());
    } else {
        mount.start("mount",
                    {"-o", "loop", QString::fromLocal8Bit(image), QString::fromLocal8Bit(ext4)});
        if (mount.waitForFinished(60000) && mount.exitCode() == 0)
            ext4_ = ext4;
        else
            ext4Refused_ = "mount: " + QString::fromLocal8Bit(mount.readAllStandardError());
    }
    if (!tmpfs_.isEmpty())
        qInfo("full file system: an 8 MiB tmpfs");
    else
        qWarning("no tmpfs could be mounted: %s", qPrintable(tmpfsRefused_));
    if (!ext4_.isEmpty())
        qInfo("full file system: a 16 MiB ext4 image on a loop device");
    else
        qWarning("no ext4 image could be mounted: %s", qPrintable(ext4Refused_.trimmed()));
}

void SaveFaultsTest::cleanupTestCase() {
    for (const QByteArray& point : {tmpfs_, ext4_})
        if (!point.isEmpty() && ::umount(point.constData()) != 0)
            qWarning("cannot unmount %s: %s", point.constData(), std::strerror(errno));
    dir_.reset();
}

void SaveFaultsTest::init() {
    for (const char* folder : {"work", "config"})
        QCOMPARE(::mkdir(path(folder).constData(), 0755), 0);
    QCOMPARE(::chown(path("config").constData(), kNobody, kNobody), 0);
}

void SaveFaultsTest::cleanup() {
    for (const char* folder : {"work", "config"}) {
        removeAllIn(path(folder));
        ::rmdir(path(folder).constData());
    }
    for (const QByteArray& point : {tmpfs_, ext4_})
        if (!point.isEmpty())
            removeAllIn(point);
}

void SaveFaultsTest::prepare(const QString& road, const QByteArray& folder, const QByteArray& name,
                             const QByteArray& old, mode_t mode) {
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(writeNative(folder + '/' + name, old, mode));
    if (road == "in place: hard link")
        QCOMPARE(::link((folder + '/' + name).constData(), (folder + "/other").constData()), 0);
}

void SaveFaultsTest::faults_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("name");
    const QByteArray names[][2] = {
        {"short", "doc.txt"},
        {"255 bytes", QByteArray(251, 'n') + ".nfo"},
        {"not UTF-8", "NFO\x8e \xff\xfe.TXT"},
    };
    for (const char* road : {"rename over", "in place: hard link", "in place: folder refuses"})
        for (const char* fault : {"none", "full tmpfs", "full ext4", "kill -9", "write error"})
            for (const auto& [label, name] : names)
                QTest::addRow("%s, %s, %s", road, fault, label.constData())
                    << road << fault << name;
}

void SaveFaultsTest::faults() {
    QFETCH(QString, road);
    QFETCH(QString, fault);
    QFETCH(QByteArray, name);
    const bool full = fault.startsWith("full");
    QByteArray base = path("work");
    if (fault == "full tmpfs") {
        if (tmpfs_.isEmpty())
            QSKIP(qPrintable("no tmpfs could be mounted: " + tmpfsRefused_));
        base = tmpfs_;
    } else if (fault == "full ext4") {
        if (ext4_.isEmpty())
            QSKIP(qPrintable("no ext4 image could be mounted: " + ext4Refused_));
        base = ext4_;
    }
    const QByteArray folder = base + "/folder";
    const QByteArray target = folder + '/' + name;
    const bool inPlace = road.startsWith("in place");
    const bool asNobody = road == "in place: folder refuses";

    // Sizes: killed after its first 8 MiB block, the save still has blocks to go; under the
    // size limit, the old file and its kept copy fit and the new bytes do not.
    const qsizetype oldSize = full ? 1 << 20 : 16 << 10;
    const qsizetype newSize = fault == "kill -9" ? 12 << 20 : full ? 5 << 20 : 1 << 20;
    const QByteArray old = pattern(oldSize, 'o');
    const QByteArray fresh = pattern(newSize, 'n');
    prepare(road, folder, name, old, 0666);
    if (asNobody)
        QCOMPARE(::chmod(folder.constData(), 0755), 0); // root's: nobody may not add a file
    const QByteArray source = path("work/source");
    QVERIFY(writeNative(source, fresh));
    const qint64 inode = inodeOf(target);
    const QList<QByteArray> entries =
        road == "in place: hard link" ? QList<QByteArray>{name, "other"} : QList<QByteArray>{name};
    QList<QByteArray> sorted = entries;
    std::sort(sorted.begin(), sorted.end());

    // A full file system: 2 MiB free, too few for the new bytes beside the old (5 MiB) and for
    // the 4 MiB they grow by in place.
    const QByteArray filler = base + "/filler";
    if (full) {
        struct statvfs fs {};
        QCOMPARE(::statvfs(base.constData(), &fs), 0);
        const qsizetype free = qsizetype(fs.f_bavail * fs.f_frsize);
        QVERIFY(free > (2 << 20));
        QVERIFY(writeNative(filler, QByteArray(free - (2 << 20), 'f')));
    }

    SaveOptions options;
    options.config = path("config");
    options.asNobody = asNobody;
    options.sizeLimit = fault == "write error" ? 64 << 10 : 0;
    options.killHalfWay = fault == "kill -9";
    const Saved first = save(source, target, options);
    if (first.exitCode == kCannotDropRoot)
        QSKIP("cannot run a process as nobody here");

    const QByteArray kept = path("config/Scrivora");
    QByteArray expected;
    if (fault == "none") {
        QCOMPARE(first.exitCode, 0);
        QVERIFY(readNative(target) == fresh);
        QCOMPARE(first.output, QByteArray());
    } else if (fault == "kill -9") {
        QVERIFY(first.killed);
        QCOMPARE(first.exitCode, -1);
        if (inPlace) {
            // The file holds part of the new bytes; its old ones are kept whole.
            const QList<QByteArray> copies = entriesOf(kept);
            QCOMPARE(copies.size(), 1);
            QVERIFY(copies[0].startsWith(name.left(243) + ".kept-"));
            QVERIFY(copies[0].size() <= 255);
            QVERIFY(readNative(kept + '/' + copies[0]) == old);
        } else {
            QVERIFY(readNative(target) == old);
        }
    } else {
        QCOMPARE(first.exitCode, 1);
        const QByteArray reason = full ? "No space left on device" : "File too large";
        // In place, a write error comes after bytes of the file were written.
        const QByteArray whole = inPlace && !full
                                     ? " Its old bytes are put back: the old file is whole."
                                     : " The old file is whole.";
        QCOMPARE(first.output, "Failed to Save Stream.\n" + reason + '.' + whole);
        QVERIFY(readNative(target) == old);
    }
    if (fault != "kill -9" || !inPlace)
        QCOMPARE(entriesOf(kept), QList<QByteArray>{});
    QCOMPARE(entriesOf(folder), sorted);
    if (road == "in place: hard link")
        QVERIFY(readNative(folder + "/other") == readNative(target));
    if (inPlace)
        QCOMPARE(inodeOf(target), inode);

    // The fault gone, the next save succeeds.
    if (full)
        QCOMPARE(::unlink(filler.constData()), 0);
    options.sizeLimit = 0;
    options.killHalfWay = false;
    // (Compared with the file just before, as an inode freed may be taken again.)
    const qint64 inodeBefore = inodeOf(target);
    const Saved second = save(source, target, options);
    QCOMPARE(second.output, QByteArray());
    QCOMPARE(second.exitCode, 0);
    QVERIFY(readNative(target) == fresh);
    QCOMPARE(entriesOf(folder), sorted);
    if (road == "in place: hard link")
        QVERIFY(readNative(folder + "/other") == fresh);
    QCOMPARE(inodeOf(target) == inodeBefore, inPlace);
    // A copy kept by a save that died stays until the user removes it.
    QCOMPARE(entriesOf(kept).size(), fault == "kill -9" && inPlace ? 1 : 0);
}

// Mode (set-id bits included), owner and group, an extended attribute and an ACL survive a
// save on each road. The file belongs to nobody, who saves it on the folder-refuses road.
void SaveFaultsTest::metadataSurvives_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("kind");
    for (const char* road : {"rename over", "in place: hard link", "in place: folder refuses"})
        for (const char* kind : {"mode and owner", "set-id mode", "extended attribute", "ACL"})
            QTest::addRow("%s, %s", road, kind) << road << kind;
}

void SaveFaultsTest::metadataSurvives() {
    QFETCH(QString, road);
    QFETCH(QString, kind);
    const QByteArray folder = path("work/folder");
    const QByteArray target = folder + "/doc.txt";
    const mode_t mode = kind == "set-id mode" ? 06750 : 0640;
    prepare(road, folder, "doc.txt", "old bytes\r\n", mode);
    QCOMPARE(::chown(target.constData(), kNobody, kNobody), 0);
    QCOMPARE(::chmod(target.constData(), mode), 0); // a change of owner clears set-id bits
    const QByteArray value = "\x01 any bytes \xff";
    if (kind == "extended attribute")
        QCOMPARE(::setxattr(target.constData(), "user.scrivora.test", value.constData(),
                            std::size_t(value.size()), 0),
                 0);
    const auto acl = [&] {
        QProcess get;
        get.start("getfacl", {"--omit-header", "--numeric", QString::fromLocal8Bit(target)});
        get.waitForFinished();
        return get.readAllStandardOutput();
    };
    if (kind == "ACL") {
        QProcess set;
        set.start("setfacl", {"-m", "u:1:rw-,g:2:r--", QString::fromLocal8Bit(target)});
        if (!set.waitForFinished() || set.exitCode() != 0)
            QSKIP(qPrintable("setfacl (package acl) failed: " + set.readAllStandardError() +
                             set.errorString()));
    }
    struct stat before {};
    QCOMPARE(::stat(target.constData(), &before), 0);
    const QByteArray aclBefore = kind == "ACL" ? acl() : QByteArray();
    if (kind == "ACL")
        QVERIFY(aclBefore.contains("user:1:rw-"));

    const QByteArray source = path("work/source");
    QVERIFY(writeNative(source, "new bytes\r\n"));
    SaveOptions options;
    options.config = path("config");
    options.asNobody = road == "in place: folder refuses";
    const Saved saved = save(source, target, options);
    if (saved.exitCode == kCannotDropRoot)
        QSKIP("cannot run a process as nobody here");
    QCOMPARE(saved.output, QByteArray());
    QCOMPARE(saved.exitCode, 0);
    QCOMPARE(readNative(target), QByteArray("new bytes\r\n"));

    struct stat after {};
    QCOMPARE(::stat(target.constData(), &after), 0);
    QCOMPARE(after.st_ino == before.st_ino, road != "rename over");
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, kNobody);
    QCOMPARE(after.st_gid, gid_t(kNobody));
    if (kind == "extended attribute") {
        char got[64] = {};
        const ssize_t size = ::getxattr(target.constData(), "user.scrivora.test", got, sizeof got);
        QCOMPARE(QByteArray(got, int(std::max<ssize_t>(size, 0))), value);
    }
    if (kind == "ACL")
        QCOMPARE(acl(), aclBefore);
}

QTEST_GUILESS_MAIN(SaveFaultsTest)
#include "savefaults_test.moc"
