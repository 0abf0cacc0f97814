// The real program under an X server with a window manager: started from a temporary copy in
// a folder of its own, closed by the window manager's close request. Its Scrivora.cfg lands
// beside the executable, not in the current folder, and placement, maximized state, font size
// and word wrap come back unchanged run after run.
#include "settings.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QByteArray record(int left, int top, int width, int height, int fontSize, int maximized,
                  int wordWrap, int reserved) {
    TWindowSettings s{static_cast<std::int16_t>(left),     static_cast<std::int16_t>(top),
                      static_cast<std::int16_t>(width),    static_cast<std::int16_t>(height),
                      static_cast<std::uint8_t>(fontSize), static_cast<std::uint8_t>(maximized),
                      static_cast<std::uint8_t>(wordWrap), static_cast<std::uint8_t>(reserved)};
    const WindowSettingsBytes b = encodeWindowSettings(s);
    return QByteArray(b.data(), WindowSettingsSize);
}

// Runs a tool to its end and gives its standard output; empty when it failed.
QByteArray tool(const QString& program, const QStringList& arguments, int timeoutMs = 15000) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.readAllStandardOutput().trimmed();
}

} // namespace

class WindowBinaryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void settingsFileBesideExecutable();
    void startLoadsNoImageFormatPlugin();
    void failedSaveKeepsProgramRunning();
    void placementAndEditorValuesComeBack_data();
    void placementAndEditorValuesComeBack();
    void userWithoutWriteAccessToTheProgramsFolder_data();
    void userWithoutWriteAccessToTheProgramsFolder();
    void storedPlaceOnTheScreen_data();
    void storedPlaceOnTheScreen();
    void cleanupTestCase();

private:
    // Starts the program at `binary` in the folder `cwd`, waits for its window, asks the
    // window manager to close it and waits for the program to end. What the program had
    // mapped while its window was open is left in `mapsWhileOpen`.
    // `action` is done through the window manager before the close: "maximize", "minimize" or
    // nothing. `asUser` runs it as that user id; `environment` is added to the program's.
    void runAndClose(const QString& binary, const QString& cwd, const QString& action = {},
                     int asUser = -1, const QMap<QString, QString>& environment = {});
    QString xdotool;
    QString wmctrl;
    QByteArray mapsWhileOpen;
    // An X server of the test's own with no window manager, started when first needed.
    QProcess bareServer;
    QString bareDisplay;
};

void WindowBinaryTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP(
            "needs an X server with a window manager (DISPLAY is not set; scripts/test runs one)");
    xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    wmctrl = QStandardPaths::findExecutable(QStringLiteral("wmctrl"));
    QVERIFY2(!xdotool.isEmpty() && !wmctrl.isEmpty(), "xdotool and wmctrl are needed");
}

void WindowBinaryTest::runAndClose(const QString& binary, const QString& cwd, const QString& action,
                                   int asUser, const QMap<QString, QString>& environment) {
    QProcess program;
    program.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (auto i = environment.begin(); i != environment.end(); ++i) {
        if (i.value().isNull())
            env.remove(i.key());
        else
            env.insert(i.key(), i.value());
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (asUser < 0) {
        program.start(binary, {});
    } else {
        // setpriv changes the user and then becomes the program: the process id stays.
        const QString id = QString::number(asUser);
        program.start(QStringLiteral("setpriv"),
                      {"--reuid=" + id, "--regid=" + id, "--clear-groups", binary});
    }
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // Its window, once mapped: the one of this process titled exactly "Scrivora".
    QByteArray window;
    for (int i = 0; i < 300 && window.isEmpty(); ++i) {
        window = tool(xdotool, {"search", "--onlyvisible", "--pid",
                                QString::number(program.processId()), "--name", "^Scrivora$"})
                     .split('\n')
                     .value(0);
        if (window.isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!window.isEmpty(), "the program's window did not appear");
    QTest::qWait(300); // let the window manager finish placing it
    QVERIFY(program.state() == QProcess::Running);
    mapsWhileOpen = readBytes(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    const QString id = QString::fromLatin1(window);
    if (action == QLatin1String("maximize"))
        QProcess::execute(wmctrl, {"-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"});
    else if (action == QLatin1String("minimize"))
        QProcess::execute(xdotool, {"windowminimize", id});
    if (!action.isEmpty())
        QTest::qWait(500);

    // The window manager's close request, as from the close box.
    QProcess::execute(wmctrl, {"-i", "-c", id});
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end after the close request");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void WindowBinaryTest::settingsFileBesideExecutable() {
    QTemporaryDir programFolder;
    QTemporaryDir currentFolder;
    QVERIFY(programFolder.isValid() && currentFolder.isValid());
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());

    runAndClose(binary, currentFolder.path());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFileInfo::exists(currentFolder.filePath(QStringLiteral("Scrivora.cfg"))));
    const QByteArray bytes = readBytes(programFolder.filePath(QStringLiteral("Scrivora.cfg")));
    QCOMPARE(bytes.size(), 12);

    // A first start: 800 x 600, centred on the screen, not maximized, design font, no wrap,
    // twelfth byte 0.
    const QList<QByteArray> screen = tool(xdotool, {"getdisplaygeometry"}).split(' ');
    QCOMPARE(screen.size(), 2);
    const int left = (screen[0].toInt() - 800) / 2;
    const int top = (screen[1].toInt() - 600) / 2;
    QCOMPARE(bytes.toHex(), record(left, top, 800, 600, 10, 0, 0, 0).toHex());
}

// The window is shown without the image format plugins (GIF, ICO, JPEG and their libraries): the
// window icon is drawn from XPM, and the menu bar's overflow button reads its icon only when it
// shows. Nothing else in a start needs them.
void WindowBinaryTest::startLoadsNoImageFormatPlugin() {
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());

    runAndClose(binary, programFolder.path());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(mapsWhileOpen.contains("libQt6Gui")); // the maps were read
    QByteArrayList plugins;
    for (const QByteArray& line : mapsWhileOpen.split('\n'))
        if (line.contains("/imageformats/"))
            plugins << line;
    QVERIFY2(plugins.isEmpty(), plugins.join('\n').constData());
}

// A close whose settings cannot be written shows the error box; once it is answered, the
// program still runs with its window open, and the next close after mending succeeds.
void WindowBinaryTest::failedSaveKeepsProgramRunning() {
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());
    const QString cfg = programFolder.filePath(QStringLiteral("Scrivora.cfg"));
    QVERIFY(QDir().mkpath(cfg)); // a folder where the file should be

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(binary, {});
    QVERIFY(program.waitForStarted());
    const auto windows = [&] {
        return tool(xdotool, {"search", "--onlyvisible", "--pid",
                              QString::number(program.processId()), "--name", "^Scrivora$"})
            .split('\n');
    };
    QList<QByteArray> found;
    for (int i = 0; i < 300 && found.value(0).isEmpty(); ++i) {
        found = windows();
        if (found.value(0).isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!found.value(0).isEmpty(), "the program's window did not appear");
    const QByteArray main = found.value(0);
    QTest::qWait(300);

    QProcess::execute(wmctrl, {"-i", "-c", QString::fromLatin1(main)});
    // The error box: a second window of the program, also captioned "Scrivora".
    QByteArray box;
    for (int i = 0; i < 200 && box.isEmpty(); ++i) {
        for (const QByteArray& w : windows())
            if (!w.isEmpty() && w != main)
                box = w;
        if (box.isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!box.isEmpty(), "no error box after the failed save");
    QProcess::execute(xdotool,
                      {"windowactivate", "--sync", QString::fromLatin1(box), "key", "Return"});
    QTRY_COMPARE(windows(), QList<QByteArray>{main});
    QTest::qWait(500);
    QCOMPARE(program.state(), QProcess::Running);

    QVERIFY(QDir(cfg).removeRecursively());
    QProcess::execute(wmctrl, {"-i", "-c", QString::fromLatin1(main)});
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(readBytes(cfg).size(), 12);
}

// A settings file beside the program, something done to the window through the window
// manager in the first run, and what each of two runs leaves in the file.
void WindowBinaryTest::placementAndEditorValuesComeBack_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray normal = record(100, 80, 640, 480, 14, 0, 1, 0x5a);
    QTest::newRow("normal, 14 pt, wrap on") << normal << QString() << normal;
    QTest::newRow("maximized") << record(150, 120, 700, 500, 12, 1, 0, 0) << QString()
                               << record(150, 120, 700, 500, 12, 1, 0, 0);
    QTest::newRow("odd place and size") << record(333, 251, 517, 389, 10, 0, 0, 0xff) << QString()
                                        << record(333, 251, 517, 389, 10, 0, 0, 0xff);
    QTest::newRow("maximized by the user")
        << normal << QStringLiteral("maximize") << record(100, 80, 640, 480, 14, 1, 1, 0x5a);
    QTest::newRow("minimized by the user") << normal << QStringLiteral("minimize") << normal;
}

void WindowBinaryTest::placementAndEditorValuesComeBack() {
    QFETCH(QByteArray, file);
    QFETCH(QString, action);
    QFETCH(QByteArray, expected);
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());
    const QString cfg = programFolder.filePath(QStringLiteral("Scrivora.cfg"));
    QVERIFY(writeBytes(cfg, file));
    for (int run = 1; run <= 2; ++run) {
        runAndClose(binary, programFolder.path(), run == 1 ? action : QString());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(readBytes(cfg) == expected,
                 qPrintable(QStringLiteral("run %1 wrote %2, not %3")
                                .arg(run)
                                .arg(QString::fromLatin1(readBytes(cfg).toHex()),
                                     QString::fromLatin1(expected.toHex()))));
    }
}

// Installed where its user may not write (as in /usr/bin), the program starts and closes
// cleanly, its settings go to the user's configuration folder and come back on the next start.
// The user is "nobody" (65534), since the tests run as root and root may write anywhere; the
// program's folder and its files are root's.
void WindowBinaryTest::userWithoutWriteAccessToTheProgramsFolder_data() {
    QTest::addColumn<QString>("configHome"); // XDG_CONFIG_HOME; null: unset
    QTest::addColumn<QString>("file"); // where the settings are expected in the home; null: beside
    QTest::addColumn<QByteArray>("stored"); // the user's file before the first run; null: none
    QTest::addColumn<QByteArray>("beside"); // root's file beside the program; null: none
    QTest::addColumn<int>("besideMode");
    const QString inConfig = QStringLiteral("config/Scrivora/Scrivora.cfg");
    const QString inDotConfig = QStringLiteral(".config/Scrivora/Scrivora.cfg");
    const QByteArray mine = record(100, 80, 640, 480, 14, 0, 1, 0x5a);
    const QByteArray admins = record(300, 200, 500, 300, 20, 0, 0, 0);
    QTest::newRow("first start") << "%1/config" << inConfig << QByteArray() << QByteArray() << 0;
    QTest::newRow("values come back") << "%1/config" << inConfig << mine << QByteArray() << 0;
    QTest::newRow("no XDG_CONFIG_HOME: ~/.config")
        << QString() << inDotConfig << mine << QByteArray() << 0;
    QTest::newRow("relative XDG_CONFIG_HOME: ~/.config")
        << "relative" << inDotConfig << mine << QByteArray() << 0;
    QTest::newRow("a file beside the program that the user may write is used")
        << "%1/config" << QString() << QByteArray() << admins << 0666;
    QTest::newRow("one the user may only read is as missing")
        << "%1/config" << inConfig << mine << admins << 0644;
}

void WindowBinaryTest::userWithoutWriteAccessToTheProgramsFolder() {
    QFETCH(QString, configHome);
    QFETCH(QString, file);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, beside);
    QFETCH(int, besideMode);
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("needs setpriv to run the program as another user");
    const int nobody = 65534;
    QTemporaryDir programFolder; // root's, 0755: the user may read and run, not write
    QTemporaryDir home;          // the user's own
    QVERIFY(programFolder.isValid() && home.isValid());
    const auto readAndRun = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(programFolder.path(), readAndRun));
    QVERIFY(::chown(QFile::encodeName(home.path()).constData(), nobody, nobody) == 0);
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());
    const QString besideFile = programFolder.filePath(QStringLiteral("Scrivora.cfg"));
    if (!beside.isNull()) {
        QVERIFY(writeBytes(besideFile, beside));
        QCOMPARE(::chmod(QFile::encodeName(besideFile).constData(), mode_t(besideMode)), 0);
    }
    const QString userFile = file.isNull() ? besideFile : home.filePath(file);
    if (!stored.isNull()) {
        QVERIFY(QDir().mkpath(QFileInfo(userFile).path()));
        QVERIFY(writeBytes(userFile, stored));
        for (QString p = QFileInfo(userFile).absoluteFilePath(); p.startsWith(home.path());
             p = QFileInfo(p).path())
            QVERIFY(::chown(QFile::encodeName(p).constData(), nobody, nobody) == 0);
    }
    QMap<QString, QString> environment{{"HOME", home.path()}};
    environment.insert("XDG_CONFIG_HOME", configHome.isNull()
                                              ? QString()
                                              : QString(configHome).replace("%1", home.path()));

    // The first start without a file: 800 x 600, centred, as beside the program.
    const QList<QByteArray> screen = tool(xdotool, {"getdisplaygeometry"}).split(' ');
    QCOMPARE(screen.size(), 2);
    const QByteArray firstStart =
        record((screen[0].toInt() - 800) / 2, (screen[1].toInt() - 600) / 2, 800, 600, 10, 0, 0, 0);
    const QByteArray expected = file.isNull() ? beside : stored.isNull() ? firstStart : stored;
    for (int run = 1; run <= 2; ++run) {
        runAndClose(binary, home.path(), {}, nobody, environment);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(readBytes(userFile) == expected,
                 qPrintable(QStringLiteral("run %1 left %2 in %3, not %4")
                                .arg(run)
                                .arg(QString::fromLatin1(readBytes(userFile).toHex()), userFile,
                                     QString::fromLatin1(expected.toHex()))));
        const QStringList expectedFiles =
            beside.isNull() ? QStringList{"scrivora"} : QStringList{"Scrivora.cfg", "scrivora"};
        QCOMPARE(QDir(programFolder.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 expectedFiles);
        if (!beside.isNull())
            QCOMPARE(readBytes(besideFile), beside);
        // Writing the file beside the program in place keeps a copy of its old bytes in the
        // per-user folder until the new ones are on disk: nothing may be left there after.
        if (file.isNull()) {
            QDirIterator left(home.filePath("config"), QDir::Files | QDir::Hidden,
                              QDirIterator::Subdirectories);
            QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
        }
    }
}

// A window stored at the screen's top edge or a little beyond it opens where it was stored, on
// a display with a window manager (the test's DISPLAY) and on one without (an X server of the
// test's own, as in a kiosk or a bare X session); one whose top strip is off the screen opens
// centred. The window's place is read from the X server while it shows.
void WindowBinaryTest::storedPlaceOnTheScreen_data() {
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("kept");
    for (const bool wm : {true, false}) {
        const char* with = wm ? "window manager" : "no window manager";
        const auto row = [&](const char* name, QPoint stored, bool kept) {
            QTest::addRow("%s, %s", with, name) << wm << stored << kept;
        };
        row("top left corner", {0, 0}, true);
        row("a little above and left", {-40, -4}, true);
        row("near the corner", {10, 10}, true);
        row("partly left of the screen", {-40, 10}, true);
        row("top strip above the screen", {-40, -30}, false);
        row("far beyond the screen", {5000, 5000}, false);
        row("left of the screen", {-700, 100}, false);
    }
}

void WindowBinaryTest::storedPlaceOnTheScreen() {
    QFETCH(bool, windowManager);
    QFETCH(QPoint, stored);
    QFETCH(bool, kept);
    if (!windowManager && bareDisplay.isEmpty()) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("needs Xvfb for a display without a window manager");
        // The server writes its display number on standard output once it takes clients; it
        // must not reset when the last client leaves, or the next row's program finds no
        // server for a moment.
        bareServer.start(QStringLiteral("Xvfb"),
                         {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                          "-noreset"});
        QVERIFY(bareServer.waitForStarted());
        for (int i = 0; i < 300 && !bareServer.canReadLine(); ++i)
            bareServer.waitForReadyRead(100);
        const QByteArray number = bareServer.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb gave no display number");
        bareDisplay = QStringLiteral(":") + QString::fromLatin1(number);
    }
    const QString display = windowManager ? qEnvironmentVariable("DISPLAY") : bareDisplay;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const auto onDisplay = [&](const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(xdotool, arguments);
        p.waitForFinished(15000);
        return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed() : QByteArray();
    };

    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString binary = copyBinaryInto(programFolder.path());
    QVERIFY(!binary.isEmpty());
    QVERIFY(writeBytes(programFolder.filePath(QStringLiteral("Scrivora.cfg")),
                       record(stored.x(), stored.y(), 640, 480, 10, 0, 0, 0)));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(binary, {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    QByteArray window;
    for (int i = 0; i < 300 && window.isEmpty(); ++i) {
        window = onDisplay({"search", "--onlyvisible", "--pid",
                            QString::number(program.processId()), "--name", "^Scrivora$"})
                     .split('\n')
                     .value(0);
        if (window.isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!window.isEmpty(), "the program's window did not appear");
    // The window's inside, where it lies on the screen, once the window manager has put it
    // there and left it.
    QPoint at(INT_MIN, INT_MIN);
    for (QPoint previous(INT_MAX, INT_MAX); at != previous;) {
        QTest::qWait(300);
        previous = at;
        QMap<QByteArray, int> shell;
        for (const QByteArray& line :
             onDisplay({"getwindowgeometry", "--shell", QString::fromLatin1(window)}).split('\n'))
            shell.insert(line.left(line.indexOf('=')), line.mid(line.indexOf('=') + 1).toInt());
        QVERIFY2(shell.contains("X") && shell.contains("Y"), "no window geometry");
        at = QPoint(shell["X"], shell["Y"]);
    }
    const QList<QByteArray> screen = onDisplay({"getdisplaygeometry"}).split(' ');
    QCOMPARE(screen.size(), 2);
    const QPoint centred((screen[0].toInt() - 640) / 2, (screen[1].toInt() - 480) / 2);
    const QPoint expected = kept ? stored : centred;
    if (windowManager) {
        // The window manager puts the window inside its frame, which may move it by the frame's
        // border and title bar (keeping the title bar on the screen); stored and centred places
        // lie hundreds of pixels apart.
        QVERIFY2((at - expected).manhattanLength() <= 40,
                 qPrintable(QStringLiteral("at %1,%2, not near %3,%4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    } else {
        QCOMPARE(at, expected);
    }
}

void WindowBinaryTest::cleanupTestCase() {
    if (bareServer.state() != QProcess::NotRunning) {
        bareServer.terminate();
        if (!bareServer.waitForFinished(5000))
            bareServer.kill();
    }
}

QTEST_GUILESS_MAIN(WindowBinaryTest)

#include "window_binary_test.moc"
