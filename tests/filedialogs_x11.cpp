// The Open and Save As dialogs of the real program under an X server with a window manager,
// typed into by xdotool at a person's pace. However a dialog is closed, no window of it may
// stay mapped, and the keys that follow must reach the editor: Ctrl+A, Ctrl+C there put the
// document's text on the clipboard (read back with xclip), not the name typed into the dialog.
// Needs DISPLAY (scripts/test starts Xvfb with openbox); skips without one.
#include "xdriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The output of another program run to its end.
QByteArray run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    return xdriver::run(program, args, timeoutMs).out;
}

using xdriver::waitFor;

// Real key presses through the XTEST extension, to whichever window has the keyboard now.
void key(const QString& k) {
    run("xdotool", {"key", "--clearmodifiers", k});
}

// Typed a character every 90 ms, about as fast as a person types a path.
void type(const QString& text) {
    run("xdotool", {"type", "--delay", "90", text}, 60000);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class FileDialogsX11 : public QObject {
    Q_OBJECT

    QTemporaryDir programDir; // the binary's own folder, with its Scrivora.cfg
    QTemporaryDir workDir;    // the documents
    QString binary;
    QProcess app;
    QString window;

    QStringList mappedWindows() const {
        return QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--pid",
                                                   QString::number(app.processId())}))
            .split('\n', Qt::SkipEmptyParts);
    }

    QString describe(const QStringList& windows) const {
        QStringList seen;
        for (const QString& w : windows)
            seen << QStringLiteral("\"%1\" %2")
                        .arg(QString::fromUtf8(run("xdotool", {"getwindowname", w})).trimmed(),
                             QString::fromLatin1(run("xdotool", {"getwindowgeometry", w}))
                                 .simplified());
        return seen.join("; ");
    }

    void start(const QStringList& args) {
        app.setProgram(binary);
        app.setArguments(args);
        app.setWorkingDirectory(workDir.path());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        app.setProcessEnvironment(env);
        app.start();
        QVERIFY2(app.waitForStarted(), "the binary did not start");
        QVERIFY2(waitFor(
                     [&] {
                         window =
                             QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--pid",
                                                                 QString::number(app.processId()),
                                                                 "--name", "^Scrivora$"}))
                                 .split('\n', Qt::SkipEmptyParts)
                                 .value(0);
                         return !window.isEmpty();
                     },
                     30000),
                 "no window titled \"Scrivora\" appeared");
        run("xdotool", {"windowactivate", "--sync", window});
        // Pointer over the window, so the program's clipboard takes a fresh X time.
        run("xdotool", {"mousemove", "--window", window, "400", "300"});
        QTest::qWait(300);
    }

    void stop() {
        if (app.state() == QProcess::NotRunning)
            return;
        app.kill();
        app.waitForFinished();
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager (scripts/test starts one)");
        for (const char* tool : {"xdotool", "xclip"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QString("needs %1 (scripts/test installs it)").arg(tool)));
        QVERIFY(programDir.isValid() && workDir.isValid());
        binary = programDir.filePath("scrivora");
        QVERIFY(QFile::copy(SCRIVORA_BINARY, binary));
        QFile::setPermissions(binary, QFile::permissions(SCRIVORA_BINARY));
        QVERIFY(QDir(workDir.path()).mkdir("sub"));
        for (const auto& [name, text] : {std::pair{"first.txt", "the first file\n"},
                                         {"art.nfo", "an NFO file, opened\n"},
                                         {"sub/art.nfo", "another NFO file\n"}}) {
            QFile f(workDir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
    }

    void cleanup() { stop(); }

    // Each way of closing each dialog. The program starts on first.txt, or untitled with
    // "typed" in it for Save As (Ctrl+S on an untitled document asks for a name).
    void closingLeavesNothingAndTheKeysReachTheEditor_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("typed"); // into the name field; %1 is the documents' folder
        QTest::addColumn<QStringList>("closing");
        QTest::addColumn<QByteArray>("text"); // the document's text afterwards
        QTest::addColumn<QString>("saved");   // the file that must hold it, if any

        QTest::newRow("Open, Return in the name field")
            << false << "%1/art.nfo" << QStringList{"Return"} << QByteArray("an NFO file, opened\n")
            << QString();
        QTest::newRow("Open, the Open button (Alt+O)")
            << false << "%1/sub/art.nfo" << QStringList{"alt+o"} << QByteArray("another NFO file\n")
            << QString();
        QTest::newRow("Open, a folder then a name, Return each time")
            << false << "%1/sub|Return|art.nfo" << QStringList{"Return"}
            << QByteArray("another NFO file\n") << QString();
        QTest::newRow("Open, Escape") << false << "%1/art" << QStringList{"Escape", "Escape"}
                                      << QByteArray("the first file\n") << QString();
        QTest::newRow("Save As, Return in the name field")
            << true << "%1/saved.nfo" << QStringList{"Return"} << QByteArray("typed")
            << "%1/saved.nfo";
        QTest::newRow("Save As, the Save button (Alt+S)")
            << true << "%1/sub/saved.nfo" << QStringList{"alt+s"} << QByteArray("typed")
            << "%1/sub/saved.nfo";
        QTest::newRow("Save As, Escape") << true << "%1/sub/sav" << QStringList{"Escape", "Escape"}
                                         << QByteArray("typed") << QString();
    }

    void closingLeavesNothingAndTheKeysReachTheEditor() {
        QFETCH(bool, saveAs);
        QFETCH(QString, typed);
        QFETCH(QStringList, closing);
        QFETCH(QByteArray, text);
        QFETCH(QString, saved);
        typed.replace("%1", workDir.path());
        saved.replace("%1", workDir.path());

        start(saveAs ? QStringList{} : QStringList{workDir.filePath("first.txt")});
        if (QTest::currentTestFailed())
            return;
        if (saveAs)
            type("typed");
        key(saveAs ? "ctrl+s" : "ctrl+o");
        QString dialog;
        QVERIFY2(waitFor([&] {
                     for (const QString& w : mappedWindows())
                         if (w != window)
                             dialog = w;
                     return !dialog.isEmpty();
                 }),
                 "no dialog appeared");
        QTest::qWait(300);
        // A step "Return" between parts of the name opens the folder typed so far.
        for (const QString& part : typed.split('|')) {
            if (part == "Return") {
                key("Return");
                QTest::qWait(300);
            } else {
                type(part);
            }
        }
        // An Escape first closes the completion list, if it is up; the next one the dialog.
        for (const QString& k : closing) {
            if (!mappedWindows().contains(dialog))
                break;
            key(k);
            QTest::qWait(400);
        }
        // Nothing of the dialog stays or comes back late (its folder listing arriving after it
        // closed once brought the completion list up again).
        QVERIFY2(waitFor([&] { return mappedWindows() == QStringList{window}; }, 5000),
                 qPrintable("still mapped: " + describe(mappedWindows())));
        QTest::qWait(1000);
        QVERIFY2(mappedWindows() == QStringList{window},
                 qPrintable("mapped again: " + describe(mappedWindows())));

        if (!saved.isEmpty())
            QVERIFY2(waitFor([&] { return readFile(saved) == text; }), "the file was not saved");
        // The keys go to the editor again, without any click to bring them back.
        key("ctrl+a");
        key("ctrl+c");
        QByteArray clipboard;
        waitFor(
            [&] {
                clipboard =
                    run("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, 3000);
                return clipboard == text;
            },
            5000);
        QCOMPARE(clipboard, text);
        QCOMPARE(app.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(FileDialogsX11)
#include "filedialogs_x11.moc"
