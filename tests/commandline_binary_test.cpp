// The command line of the real program: its first argument is the document, whatever it
// looks like. Arguments Qt would take as its own options, `--`, `-`, an empty string and a
// name whose bytes are not UTF-8 each name a file. The program is started with the very bytes
// of the argument, a key is typed and the document saved with Ctrl+S: the file named by the
// argument gets the typed key before its old text, and no other file appears.
//
// Needs DISPLAY (Xvfb with a window manager), xdotool and wmctrl; scripts/test starts them.
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QByteArray tool(const QStringList& arguments) {
    QProcess p;
    p.start(arguments.first(), arguments.mid(1));
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.readAllStandardOutput().trimmed();
}

QList<QByteArray> windowsOf(qint64 pid, const QString& name) {
    return tool({"xdotool", "search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                 name})
        .split('\n');
}

// The folder's names and their bytes, read straight from it.
QMap<QByteArray, QByteArray> contentsOf(const QByteArray& folder) {
    QMap<QByteArray, QByteArray> files;
    DIR* dir = ::opendir(folder.constData());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        QByteArray bytes;
        const int fd = ::open((folder + '/' + name).constData(), O_RDONLY);
        char buffer[256];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        files.insert(name, bytes);
    }
    if (dir)
        ::closedir(dir);
    return files;
}

bool createFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) ==
                                        ssize_t(bytes.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstArgumentIsTheDocument_data();
    void firstArgumentIsTheDocument();
};

void CommandLineTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager (scripts/test starts one)");
    for (const char* t : {"xdotool", "wmctrl"})
        if (QStandardPaths::findExecutable(t).isEmpty())
            QSKIP(qPrintable(QString("needs %1 (scripts/test installs it)").arg(t)));
}

void CommandLineTest::firstArgumentIsTheDocument_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second"); // an existing file that must stay as it is
    QTest::newRow("-reverse") << QByteArray("-reverse") << QByteArray();
    QTest::newRow("-platform") << QByteArray("-platform") << QByteArray();
    QTest::newRow("-title -max") << QByteArray("-title") << QByteArray("-max");
    QTest::newRow("-style") << QByteArray("-style") << QByteArray("fusion");
    QTest::newRow("--") << QByteArray("--") << QByteArray("other.txt");
    QTest::newRow("-") << QByteArray("-") << QByteArray();
    QTest::newRow("empty string") << QByteArray("") << QByteArray("other.txt");
    QTest::newRow("CP437 name") << QByteArray("NFO\x8e.TXT") << QByteArray();
    QTest::newRow("CP437 name beside its U+FFFD twin")
        << QByteArray("NFO\x8e.TXT") << QByteArray("NFO\xef\xbf\xbd.TXT");
}

void CommandLineTest::firstArgumentIsTheDocument() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QTemporaryDir programFolder, workFolder;
    QVERIFY(programFolder.isValid() && workFolder.isValid());
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());
    const QByteArray work = QFile::encodeName(workFolder.path());
    const QByteArray old = "old text\r\n";
    QMap<QByteArray, QByteArray> expected;
    // Qt cannot name every one of these to remove it with the folder.
    const auto removeFiles = qScopeGuard([&] {
        for (const QByteArray& name : contentsOf(work).keys())
            ::unlink((work + '/' + name).constData());
    });
    if (!first.isEmpty()) {
        QVERIFY(createFile(work + '/' + first, old));
        expected.insert(first, "Z" + old);
    }
    if (!second.isEmpty()) {
        QVERIFY(createFile(work + '/' + second, "second\r\n"));
        expected.insert(second, "second\r\n");
    }

    // QProcess would pass the arguments as UTF-8; the shell passes the bytes (printf's octal
    // escapes), an empty argument included.
    QString escaped;
    for (const char c : first)
        escaped += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
    QStringList command = {"-c", "exec \"$0\" \"$(printf \"$1\")\" \"$@\"", binary, escaped};
    if (!second.isEmpty())
        command.append(QString::fromUtf8(second));
    QProcess program;
    program.setWorkingDirectory(workFolder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start("/bin/sh", command);
    QVERIFY(program.waitForStarted());
    const auto finish = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    QByteArray window;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(window = windowsOf(program.processId(), "^Scrivora$").value(0)).isEmpty(), 30000);
    tool({"xdotool", "windowactivate", "--sync", window});
    tool({"xdotool", "key", "--clearmodifiers", "Z"});
    tool({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    if (first.isEmpty()) {
        // An untitled document: Save asks for a name. Nothing is written.
        QTRY_VERIFY_WITH_TIMEOUT(windowsOf(program.processId(), ".").size() > 1, 10000);
        tool({"xdotool", "key", "Escape"});
        QTRY_COMPARE(windowsOf(program.processId(), ".").size(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(contentsOf(work).value(first), expected.value(first), 10000);
    }
    tool({"wmctrl", "-i", "-c", window});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(contentsOf(work), expected);
}

QTEST_GUILESS_MAIN(CommandLineTest)

#include "commandline_binary_test.moc"
