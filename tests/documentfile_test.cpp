// Loading and saving documents: bytes exactly, the refusals, and what a failed save leaves.
// These tests run as root, so file modes stop nothing; failures are made real by other
// means: a directory or a FIFO in the way, a path through a regular file, a size limit.
#include "documentfile.h"
#include "scrivoraerror.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
    void loadRefuses_data();
    void loadRefuses();
    void loadReadError();
    void loadTooLargeForMemory();
    void saveRefuses_data();
    void saveRefuses();
    void saveOverSizeLimitKeepsOldFile();
    void saveKeepsPermissions_data();
    void saveKeepsPermissions();
    void saveThroughSymlink_data();
    void saveThroughSymlink();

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
    QByteArray big; // crosses the loader's blocks, with CR LF pairs cut at block edges
    for (int i = 0; big.size() < (3 << 20); ++i)
        big += QByteArray(i % 97, char('a' + i % 26)) + (i % 5 ? "\r\n" : "\r");
    qint64 bigLines = 1;
    for (qsizetype i = 0; i < big.size(); ++i)
        bigLines +=
            big[i] == '\n' || (big[i] == '\r' && (i + 1 == big.size() || big[i + 1] != '\n'));
    QTest::newRow("3 MiB") << big << bigLines;
}

void DocumentFileTest::roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, lines);
    writeFile(path("in.txt"), bytes);
    Document doc = loadDocument(path("in.txt"));
    QVERIFY(doc.bytes() == str(bytes));
    QCOMPARE(doc.lineCount(), lines);
    QVERIFY(doc.check());
    saveDocument(doc, path("out.txt"));
    QCOMPARE(readFile(path("out.txt")), bytes);
    saveDocument(doc, path("in.txt")); // over the file it came from
    QCOMPARE(readFile(path("in.txt")), bytes);
    // Edited, the document is several pieces: they are saved in order.
    doc.insert(doc.length() / 2, "\xff\r");
    doc.insert(0, std::string_view("\0", 1));
    doc.erase(doc.length() / 3, std::min<Position>(doc.length() / 3, 7));
    saveDocument(doc, path("in.txt"));
    QVERIFY(readFile(path("in.txt")) == QByteArray::fromStdString(doc.bytes()));
    QVERIFY(loadDocument(path("in.txt")).bytes() == doc.bytes());
}

// Files in /proc say they are empty and are not: the loader reads on to the real end.
void DocumentFileTest::loadsFileWithoutStatedSize() {
    const QString version = "/proc/version";
    if (QFileInfo(version).size() != 0)
        QSKIP("/proc/version states its size here");
    const Document doc = loadDocument(version);
    QVERIFY(doc.length() > 0);
    QVERIFY(doc.bytes() == str(readFile(version)));
    QVERIFY(doc.check());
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
    Document doc = loadDocument(path("good.txt"));
    QCOMPARE(errorOf([&] { doc = loadDocument(target); }), "Cannot open file " + target);
    QVERIFY(doc.bytes() == "kept\r\n");
    if (sock >= 0)
        ::close(sock);
}

// /proc/self/mem is a regular file whose first page cannot be read.
void DocumentFileTest::loadReadError() {
    QCOMPARE(errorOf([] { loadDocument("/proc/self/mem"); }), "Failed to Load Stream");
}

void DocumentFileTest::loadTooLargeForMemory() {
    QFile f(path("huge"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (!f.resize(qint64(8) << 40)) // sparse: takes no room on disk
        QSKIP("this file system has no sparse 8 TiB files");
    f.close();
    QCOMPARE(errorOf([&] { loadDocument(path("huge")); }), "Failed to Load Stream");
}

// What stands in the way of a save stays as it was.
void DocumentFileTest::saveRefuses_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
    QTest::newRow("through a file") << "through a file";
    QTest::newRow("FIFO") << "fifo";
}

void DocumentFileTest::saveRefuses() {
    QFETCH(QString, kind);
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
    QCOMPARE(errorOf([&] { saveDocument(doc, target); }), "Cannot create file " + target);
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
    const QString error = errorOf([&] { saveDocument(doc, path("doc.txt")); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(error, "Failed to Save Stream");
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
    saveDocument(doc, path("doc.txt"));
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
    saveDocument(doc, link);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new\r\n"));
    if (kind == "chain")
        QVERIFY(QFileInfo(path("sub/middle.txt")).isSymLink());
}

QTEST_GUILESS_MAIN(DocumentFileTest)
#include "documentfile_test.moc"
