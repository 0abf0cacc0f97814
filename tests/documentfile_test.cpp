// Loading and saving documents: bytes exactly, the refusals, and what a failed save leaves.
// These tests run as root, so file modes stop nothing; failures are made real by other
// means: a directory or a FIFO in the way, a path through a regular file, a size limit, or a
// child process that gives up root.
#include "asnobody.h"
#include "documentfile.h"
#include "nativepath.h"
#include "scrivoraerror.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The file functions take a name as the system holds it; the tests hold names as the window
// does.
Document loadFile(const QString& path, LoadProgress* progress = nullptr) {
    return loadDocument(nativeName(path), progress);
}
void saveFile(const Document& doc, const QString& path,
              const std::function<void(Position, Position)>& progress = {}) {
    saveDocument(doc, nativeName(path), progress);
}

} // namespace

namespace {

std::string str(const QByteArray& b) {
    return std::string(b.constData(), std::size_t(b.size()));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The message of the ScrivoraError that `f` throws, or a note that it threw none.
template <typename F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const ScrivoraError& e) {
        return QString::fromStdString(e.what());
    }
    return "<no error>";
}

QByteArray allByteValues() {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

} // namespace

class DocumentFileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void loadsFileWithoutStatedSize();
    void loadReportsProgressAndStops();
    void loadRefuses_data();
    void loadRefuses();
    void loadReadError();
    void loadTooLargeForMemory();
    void saveReportsProgress();
    void saveRefuses_data();
    void saveRefuses();
    void saveOverSizeLimitKeepsOldFile();
    void saveKeepsPermissions_data();
    void saveKeepsPermissions();
    void saveThroughSymlink_data();
    void saveThroughSymlink();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void saveWhereFolderRefusesNewFile_data();
    void saveWhereFolderRefusesNewFile();
    void saveUnderTheLongestName();
    void savesOverAFileLeaveNoDescriptorOpen();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void DocumentFileTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void DocumentFileTest::roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("lines");
    QTest::newRow("empty") << QByteArray() << qint64(1);
    QTest::newRow("all 256 values") << allByteValues() << qint64(3); // lone CR 0x0D after LF 0x0A
    QTest::newRow("NUL runs") << QByteArray(5000, '\0') + "a" + QByteArray(3, '\0') << qint64(1);
    QTest::newRow("mixed terminators") << QByteArray("a\nb\r\nc\rd\n\re\r\r\n") << qint64(8);
    QTest::newRow("no final line break") << QByteArray("one\r\ntwo") << qint64(2);
    QTest::newRow("0x1A inside and at end") << QByteArray("ab\x1a\r\ncd\x1a") << qint64(2);
    QTest::newRow("CR at end") << QByteArray("a\r") << qint64(2);
    // Crosses the loader's blocks, with CR LF pairs cut at block edges, and a TAB now and
    // then. From 8 MiB on the line index takes its memory in chunks of its own: with lines of
    // a few bytes, hundreds of the index's blocks come from them.
    const auto big = [](int mib, int longest) {
        QByteArray bytes;
        for (int i = 0; bytes.size() < (mib << 20); ++i)
            bytes += QByteArray(i % longest, char(i % 331 ? 'a' + i % 26 : '\t')) +
                     (i % 5 ? "\r\n" : "\r");
        qint64 lines = 1;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            lines += bytes[i] == '\n' ||
                     (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
        return std::pair{bytes, lines};
    };
    const auto [mid, midLines] = big(3, 97);
    QTest::newRow("3 MiB") << mid << midLines;
    const auto [many, manyLines] = big(9, 7);
    QTest::newRow("9 MiB of short lines") << many << manyLines;
}

void DocumentFileTest::roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, lines);
    writeFile(path("in.txt"), bytes);
    Document doc = loadFile(path("in.txt"));
    QVERIFY(doc.bytes() == str(bytes));
    QCOMPARE(doc.lineCount(), Line(lines));
    QVERIFY(doc.check());
    const qsizetype tab = bytes.indexOf('\t');
    QCOMPARE(doc.findTab(0, doc.length()), tab < 0 ? doc.length() : Position(tab));
    saveFile(doc, path("out.txt"));
    QCOMPARE(readFile(path("out.txt")), bytes);
    saveFile(doc, path("in.txt")); // over the file it came from
    QCOMPARE(readFile(path("in.txt")), bytes);
    // Edited, the document is several pieces: they are saved in order.
    doc.insert(doc.length() / 2, "\xff\r");
    doc.insert(0, std::string_view("\0", 1));
    doc.erase(doc.length() / 3, std::min<Position>(doc.length() / 3, 7));
    doc.insert(doc.length() / 5, std::string(20000, '\n')); // across the index's blocks
    QVERIFY(doc.check());
    saveFile(doc, path("in.txt"));
    QVERIFY(readFile(path("in.txt")) == QByteArray::fromStdString(doc.bytes()));
    QVERIFY(loadFile(path("in.txt")).bytes() == doc.bytes());
}

// Files in /proc say they are empty and are not: the loader reads on to the real end.
void DocumentFileTest::loadsFileWithoutStatedSize() {
    const QString version = "/proc/version";
    if (QFileInfo(version).size() != 0)
        QSKIP("/proc/version states its size here");
    const Document doc = loadFile(version);
    QVERIFY(doc.length() > 0);
    QVERIFY(doc.bytes() == str(readFile(version)));
    QVERIFY(doc.check());
}

// The load says how far it got, and a load asked to stop throws LoadCancelled instead of a
// document, whether the request comes before the first block or after the file's stated end.
void DocumentFileTest::loadReportsProgressAndStops() {
    const QByteArray bytes = QByteArray(5 << 20, 'x') + "\r\n" + QByteArray(3 << 20, 'y');
    writeFile(path("in.txt"), bytes);
    LoadProgress progress;
    const Document doc = loadFile(path("in.txt"), &progress);
    QCOMPARE(progress.bytesExpected.load(), Position(bytes.size()));
    QCOMPARE(progress.bytesRead.load(), Position(bytes.size()));
    QCOMPARE(doc.lineCount(), Line(2));

    LoadProgress stopped;
    stopped.cancelled = true;
    QVERIFY_THROWS_EXCEPTION(LoadCancelled, loadFile(path("in.txt"), &stopped));
    QVERIFY(stopped.bytesRead < Position(bytes.size()));
    if (QFileInfo("/proc/version").size() == 0) // read only past its stated size
        QVERIFY_THROWS_EXCEPTION(LoadCancelled, loadFile("/proc/version", &stopped));
}

// Anything but a regular file is refused at once, without blocking on a FIFO or reading a
// device forever, and the document already loaded stays as it was.
void DocumentFileTest::loadRefuses_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("directory") << "directory";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("socket") << "socket";
    QTest::newRow("/dev/zero") << "/dev/zero";
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("through a file") << "through a file";
    QTest::newRow("empty path") << "";
}

void DocumentFileTest::loadRefuses() {
    QFETCH(QString, kind);
    QString target = kind;
    int sock = -1;
    if (kind == "missing") {
        target = path("missing.txt");
    } else if (kind == "directory") {
        target = path("dir");
        QVERIFY(QDir().mkdir(target));
    } else if (kind == "fifo") {
        target = path("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (kind == "socket") {
        target = path("sock");
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(target);
        QVERIFY(std::size_t(name.size()) < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, name.constData(), std::size_t(name.size()));
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    } else if (kind == "through a file") {
        writeFile(path("file"), "x");
        target = path("file") + "/x";
    }
    writeFile(path("good.txt"), "kept\r\n");
    Document doc = loadFile(path("good.txt"));
    QCOMPARE(errorOf([&] { doc = loadFile(target); }), "Cannot open file " + target);
    QVERIFY(doc.bytes() == "kept\r\n");
    if (sock >= 0)
        ::close(sock);
}

// /proc/self/mem is a regular file whose first page cannot be read.
void DocumentFileTest::loadReadError() {
    QCOMPARE(errorOf([] { loadFile("/proc/self/mem"); }), "Failed to Load Stream");
}

void DocumentFileTest::loadTooLargeForMemory() {
    QFile f(path("huge"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (!f.resize(qint64(8) << 40)) // sparse: takes no room on disk
        QSKIP("this file system has no sparse 8 TiB files");
    f.close();
    QCOMPARE(errorOf([&] { loadFile(path("huge")); }), "Failed to Load Stream");
}

// A save of several blocks and pieces reports growing counts up to the whole length.
void DocumentFileTest::saveReportsProgress() {
    Document doc;
    doc.insert(0, std::string(20 << 20, 'a'));
    doc.insert(10 << 20, "in the middle\r\n");
    std::vector<Position> seen;
    saveFile(doc, path("out.txt"), [&](Position written, Position total) {
        QCOMPARE(total, doc.length());
        seen.push_back(written);
    });
    QVERIFY(seen.size() >= 3);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    QCOMPARE(seen.back(), doc.length());
    QCOMPARE(QFileInfo(path("out.txt")).size(), doc.length());
}

// What stands in the way of a save stays as it was.
void DocumentFileTest::saveRefuses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("directory") << "directory"
                               << "Is a directory.";
    QTest::newRow("through a file") << "through a file"
                                    << "Not a directory.";
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file.";
}

void DocumentFileTest::saveRefuses() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString target;
    if (kind == "directory") {
        target = path("dir");
        QVERIFY(QDir().mkdir(target));
        writeFile(target + "/inside", "inside");
    } else if (kind == "through a file") {
        writeFile(path("file"), "old");
        target = path("file") + "/x";
    } else {
        target = path("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    Document doc;
    doc.insert(0, "new");
    QCOMPARE(errorOf([&] { saveFile(doc, target); }),
             "Cannot create file " + target + ".\n" + reason);
    const QFileInfo after(target);
    if (kind == "directory") {
        QVERIFY(after.isDir());
        QCOMPARE(readFile(target + "/inside"), QByteArray("inside"));
    } else if (kind == "through a file") {
        QCOMPARE(readFile(path("file")), QByteArray("old"));
    } else {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }
}

// The write fails half-way (EFBIG): the old file is untouched and nothing is left beside it.
void DocumentFileTest::saveOverSizeLimitKeepsOldFile() {
    const QByteArray old = "old content\r\n";
    writeFile(path("doc.txt"), old);
    Document doc;
    doc.insert(0, std::string(1 << 20, 'n'));
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 << 10;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString error = errorOf([&] { saveFile(doc, path("doc.txt")); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(error, "Failed to Save Stream.\nFile too large. The old file is whole.");
    QCOMPARE(readFile(path("doc.txt")), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.txt"});
}

void DocumentFileTest::saveKeepsPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0755") << 0755;
    QTest::newRow("0444") << 0444;
}

void DocumentFileTest::saveKeepsPermissions() {
    QFETCH(int, mode);
    const QByteArray name = QFile::encodeName(path("doc.txt"));
    writeFile(path("doc.txt"), "old");
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    Document doc;
    doc.insert(0, "new");
    saveFile(doc, path("doc.txt"));
    QCOMPARE(readFile(path("doc.txt")), QByteArray("new"));
    struct stat st {};
    QCOMPARE(::stat(name.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
}

// The link stays a link; its target, however far, gets the bytes.
void DocumentFileTest::saveThroughSymlink_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("absolute") << "absolute";
    QTest::newRow("relative, other folder") << "relative";
    QTest::newRow("chain of two") << "chain";
    QTest::newRow("dangling") << "dangling";
}

void DocumentFileTest::saveThroughSymlink() {
    QFETCH(QString, kind);
    QVERIFY(QDir().mkdir(path("sub")));
    const QString target = path("sub/target.txt");
    if (kind != "dangling")
        writeFile(target, "old");
    const QString link = path("link.txt");
    if (kind == "absolute" || kind == "dangling") {
        QVERIFY(QFile::link(target, link));
    } else if (kind == "relative") {
        QCOMPARE(::symlink("sub/target.txt", QFile::encodeName(link).constData()), 0);
    } else {
        QVERIFY(QFile::link(target, path("sub/middle.txt")));
        QCOMPARE(::symlink("sub/middle.txt", QFile::encodeName(link).constData()), 0);
    }
    Document doc;
    doc.insert(0, "new\r\n");
    saveFile(doc, link);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new\r\n"));
    if (kind == "chain")
        QVERIFY(QFileInfo(path("sub/middle.txt")).isSymLink());
}

namespace {

// The names, read straight from the folder.
QList<QByteArray> entriesOf(const QString& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readNative(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDONLY);
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

} // namespace

// A name whose bytes Qt would decode to U+FFFD is loaded and saved under those very bytes:
// the save writes the file it came from and creates no second one.
void DocumentFileTest::namesThatAreNotUtf8_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("CP437 letter") << QByteArray("NFO\x8e.TXT");
    QTest::newRow("valid and invalid mixed") << QByteArray("caf\xc3\xa9 \x80\xff.diz");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.nfo");
    QTest::newRow("cut-short sequence") << QByteArray("art\xe2\x94");
    // What follows an escaped byte is decoded on its own: a byte order mark there is a
    // character of the name like any other.
    QTest::newRow("byte order mark after an invalid byte") << QByteArray("\x80\xef\xbb\xbf.nfo");
}

void DocumentFileTest::namesThatAreNotUtf8() {
    QFETCH(QByteArray, name);
    const QByteArray native = QFile::encodeName(dir_->path()) + '/' + name;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "old\r\n", 5), ssize_t(5));
    ::close(fd);
    // Qt cannot name the file to remove it with the folder.
    const auto remove = qScopeGuard([&] { ::unlink(native.constData()); });

    const QString path = pathFromNative(native);
    Document doc = loadFile(path);
    QVERIFY(doc.bytes() == "old\r\n");
    doc.insert(0, "new ");
    saveFile(doc, path);
    QCOMPARE(readNative(native), QByteArray("new old\r\n"));
    QCOMPARE(entriesOf(dir_->path()), QList<QByteArray>{name});

    // A message shows the name as Qt would.
    const QString missing = path + "x";
    QCOMPARE(errorOf([&] { loadFile(missing); }),
             "Cannot open file " + QString::fromUtf8(native + "x"));
}

// A folder its user may not write refuses the new file of the atomic save: a file there that
// the user may write is written in place, every byte checked, its old bytes kept meanwhile in
// the user's own folder ($XDG_CONFIG_HOME/Scrivora) and put back when the write fails. Where
// the folder allows the new file, the save still replaces the old file in one step (a new
// inode). The saves run as `nobody`; the folder and the file belong to root.
void DocumentFileTest::saveWhereFolderRefusesNewFile_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode"); // -1: no file there
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<bool>("copyFolder"); // whether nobody may keep a copy in its own folder
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("sameFile"); // the file is the old inode, written in place
    QTest::newRow("folder refuses, file writable") << 0755 << 0666 << false << true << "" << true;
    QTest::newRow("folder refuses, short write: old bytes put back")
        << 0755 << 0666 << true << true << "Failed to Save Stream" << true;
    QTest::newRow("folder refuses, nowhere to keep the old bytes")
        << 0755 << 0666 << false << false << "Failed to Save Stream" << true;
    QTest::newRow("folder refuses, no file")
        << 0755 << -1 << false << true << "Cannot create file" << false;
    QTest::newRow("folder and file refuse")
        << 0755 << 0644 << false << true << "Cannot create file" << true;
    QTest::newRow("folder allows: atomic") << 0777 << 0666 << false << true << "" << false;
    QTest::newRow("folder allows, short write: old file kept")
        << 0777 << 0666 << true << true << "Failed to Save Stream" << true;
}

void DocumentFileTest::saveWhereFolderRefusesNewFile() {
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, sizeLimit);
    QFETCH(bool, copyFolder);
    QFETCH(QString, error);
    QFETCH(bool, sameFile);
    const QString folder = path("folder");
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + "/doc.txt";
    const QByteArray old = "old content\r\n";
    struct stat before {};
    if (fileMode >= 0) {
        writeFile(file, old);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    // nobody's own folder for the copy of the old bytes; root's when it may not have one.
    const QString config = path("config");
    QVERIFY(QDir().mkdir(config));
    if (copyFolder)
        QCOMPARE(::chown(QFile::encodeName(config).constData(), 65534, 65534), 0);

    Document doc;
    doc.insert(0, sizeLimit ? std::string(1 << 20, 'n') : std::string("new\r\n"));
    const int result = asnobody::run([&] {
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config).constData(), 1);
        if (sizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limited{64 << 10, 64 << 10};
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        const QString seen = errorOf([&] { saveFile(doc, file); });
        return seen == "<no error>"                                    ? 0
               : seen.startsWith("Failed to Save Stream.\n")           ? 1
               : seen.startsWith("Cannot create file " + file + ".\n") ? 2
                                                                       : 3;
    });
    if (result == asnobody::kCannotDropRoot)
        QSKIP("cannot run a child process as nobody here");
    const int expected = error.isEmpty() ? 0 : error == "Failed to Save Stream" ? 1 : 2;
    QCOMPARE(result, expected);

    if (error.isEmpty())
        QCOMPARE(readFile(file), QByteArray("new\r\n"));
    else if (fileMode >= 0)
        QCOMPARE(readFile(file), old);
    if (fileMode >= 0) {
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
        QCOMPARE(after.st_ino == before.st_ino, sameFile);
        QCOMPARE(int(after.st_mode & 07777), fileMode);
    }
    // Nothing is left beside it, nor a copy of the old bytes.
    QCOMPARE(entriesOf(folder), fileMode >= 0 ? QList<QByteArray>{"doc.txt"} : QList<QByteArray>{});
    QCOMPARE(entriesOf(config + "/Scrivora"), QList<QByteArray>{});
}

// The new file's name does not grow with the file's: at the longest name a folder allows,
// the file is still replaced in one step (a new inode) and nothing is left beside it.
void DocumentFileTest::saveUnderTheLongestName() {
    const QString name(NAME_MAX, QLatin1Char('n'));
    writeFile(path(name), "old");
    const QByteArray native = QFile::encodeName(path(name));
    struct stat before {};
    QCOMPARE(::stat(native.constData(), &before), 0);
    Document doc;
    doc.insert(0, "new\r\n");
    saveFile(doc, path(name));
    QCOMPARE(readFile(path(name)), QByteArray("new\r\n"));
    struct stat after {};
    QCOMPARE(::stat(native.constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(entriesOf(dir_->path()), QList<QByteArray>{name.toLatin1()});
}

// A save over a file lets go of the old one after it returns (its blocks are freed then):
// however many saves, no descriptor stays open for long, and a reader that had the old file
// open still reads the old bytes.
void DocumentFileTest::savesOverAFileLeaveNoDescriptorOpen() {
    const auto openDescriptors = [] { return QDir("/proc/self/fd").entryList(QDir::Files).size(); };
    writeFile(path("doc.txt"), "old bytes");
    const int reader = ::open(QFile::encodeName(path("doc.txt")).constData(), O_RDONLY);
    QVERIFY(reader >= 0);
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        Document doc;
        doc.insert(0, "save " + std::to_string(i));
        saveFile(doc, path("doc.txt"));
        QCOMPARE(readFile(path("doc.txt")), QByteArray("save ") + QByteArray::number(i));
    }
    QTRY_COMPARE(openDescriptors(), before);
    char old[16] = {};
    QCOMPARE(::pread(reader, old, sizeof old, 0), ssize_t(9));
    QCOMPARE(QByteArray(old), QByteArray("old bytes"));
    struct stat st {};
    QCOMPARE(::fstat(reader, &st), 0);
    QCOMPARE(st.st_nlink, nlink_t(0));
    ::close(reader);
    QCOMPARE(entriesOf(dir_->path()), QList<QByteArray>{"doc.txt"});
}

QTEST_GUILESS_MAIN(DocumentFileTest)
#include "documentfile_test.moc"
