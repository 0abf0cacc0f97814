// The window on Wayland (Qt's wayland platform), in the session that scripts/test starts: a
// weston compositor nested in its X server, so that xdotool's pointer and keys reach the
// window through the compositor as a user's would, and wl-clipboard (wl-copy, wl-paste) is
// the other program on the clipboard. Checks the clipboard's formats and text as another
// program reads them, the poller seeing another program's text, Alt codes typed on the pad,
// and the stored position kept through a run (a Wayland client cannot learn its place).
// Skips without the session (SCRIVORA_WAYLAND_DISPLAY, the compositor's socket, and
// SCRIVORA_WAYLAND_X_DISPLAY, the X server it is nested in).
#include "Unit1a.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <memory>

using testsupport::settingsPathBesideTest;

namespace {

// Runs a program to its end while this program's event loop keeps running (the window may be
// the clipboard's owner and must answer); its output, or "<failed>".
QByteArray runWhileAnswering(const QString& program, const QStringList& args,
                             const QByteArray& input = {}) {
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    p.start(program, args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return "<did not finish>";
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? p.readAllStandardOutput()
                                                                       : "<failed>";
}

QByteArray xdotool(const QStringList& args) {
    return runWhileAnswering("xdotool", args);
}

QByteArray bytesOf(const TForm1& form) {
    return QByteArray::fromStdString(form.Memo->bytes());
}

} // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    // Shows the window maximized and clicks into it, so the compositor gives it the keyboard
    // (and with it the clipboard's offers and the right to set the clipboard).
    bool focusWindow() {
        form->showMaximized();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return false;
        QTest::qWait(200); // the maximized size arrives in a later configure
        xdotool({"mousemove", "300", "300", "click", "1"});
        return QTest::qWaitFor([this] { return form->isActiveWindow(); }, 5000);
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        for (const char* tool : {"wl-copy", "wl-paste", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QString("needs %1 (scripts/test installs it)").arg(tool)));
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init() {
        QFile::remove(settingsPathBesideTest());
        form = std::make_unique<TForm1>(QStringList{});
        QVERIFY(focusWindow());
    }

    void cleanup() { form.reset(); }

    // Copy offers the text under both its names and the raw bytes, each made when asked for;
    // another program reads the glyphs' UTF-8.
    void copyReadByAnotherProgram() {
        form->Memo->setBytes("Hello \xB0\xB1\xB2 \x82\r\nworld");
        form->SelectAll1->trigger();
        form->Copy1->trigger();
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        const QByteArray formats = runWhileAnswering("wl-paste", {"--list-types"});
        for (const char* type :
             {"text/plain\n", "text/plain;charset=utf-8\n", "application/x-scrivora-bytes\n"})
            QVERIFY2(formats.contains(type), formats.constData());
        const QByteArray text = QByteArray("Hello \u2591\u2592\u2593 \u00e9\nworld");
        QCOMPARE(
            runWhileAnswering("wl-paste", {"--no-newline", "--type", "text/plain;charset=utf-8"}),
            text);
        QCOMPARE(runWhileAnswering("wl-paste", {"--no-newline", "--type", "text/plain"}), text);
        QCOMPARE(runWhileAnswering("wl-paste",
                                   {"--no-newline", "--type", "application/x-scrivora-bytes"}),
                 QByteArray("Hello \xB0\xB1\xB2 \x82\r\nworld"));
    }

    // Another program's text turns Paste on, from its formats, and pastes as bytes.
    void pollerSeesAnotherProgramsText() {
        // A window that starts with a picture alone on the clipboard. (Weston keeps the last
        // text copied after its program is gone, so the clipboard is never quite empty.)
        form.reset();
        QCOMPARE(runWhileAnswering("wl-copy", {"--type", "image/png"}, QByteArray("\x89PNG\r\n")),
                 QByteArray());
        form = std::make_unique<TForm1>(QStringList{});
        QVERIFY(focusWindow());
        QTest::qWait(600); // a few ticks
        QVERIFY(!form->Paste1->isEnabled());
        const QByteArray put = runWhileAnswering("wl-copy", {"--type", "text/plain;charset=utf-8"},
                                                 QByteArray("other \u2591 text"));
        QCOMPARE(put, QByteArray());
        QVERIFY(focusWindow()); // wl-copy may have taken the keyboard for a moment
        QTRY_VERIFY_WITH_TIMEOUT(form->Paste1->isEnabled() && form->Paste2->isEnabled(), 5000);
        QVERIFY(form->Memo1->isEmpty()); // the poller took no text
        form->Memo->setBytes("[]");
        form->Memo->setSelection(1, 1);
        form->Paste1->trigger();
        QCOMPARE(bytesOf(*form), QByteArray("[other \xB0 text]"));
    }

    // Alt with a number on the numeric pad, typed as keys through the compositor, with Num Lock
    // off (KP_End ...) as it starts and with it on (KP_1 ...).
    void altCodeOnThePad_data() {
        QTest::addColumn<bool>("numLock");
        QTest::newRow("Num Lock off") << false;
        QTest::newRow("Num Lock on") << true;
    }

    void altCodeOnThePad() {
        QFETCH(bool, numLock);
        form->Memo->setBytes("ab");
        form->Memo->setSelection(1, 1);
        if (numLock)
            xdotool({"key", "Num_Lock"});
        xdotool(
            {"keydown", "Alt_L", "key", "KP_1", "key", "KP_3", "key", "KP_2", "keyup", "Alt_L"});
        if (numLock)
            xdotool({"key", "Num_Lock"});
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(*form),
                                  QByteArray("a\x84"
                                             "b"),
                                  5000);
    }

    // Started at left 100, top 80 and closed, the window stores that place again: it can
    // neither place itself nor learn where it is. Its size is what the compositor gave it.
    void storedPositionKept() {
        form.reset();
        TWindowSettings s{};
        s.Left = 100;
        s.Top = 80;
        s.Width = 640;
        s.Height = 480;
        s.FontSize = 12;
        writeSettingsFile(settingsPathBesideTest(), encodeWindowSettings(s));
        form = std::make_unique<TForm1>(QStringList{});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->close());
        const auto stored = readSettingsFile(settingsPathBesideTest());
        QVERIFY(stored.has_value());
        const TWindowSettings back = decodeWindowSettings(*stored);
        QCOMPARE(back.Left, std::int16_t(100));
        QCOMPARE(back.Top, std::int16_t(80));
        QCOMPARE(back.Width, std::int16_t(640));
        QCOMPARE(back.Height, std::int16_t(480));
        QCOMPARE(back.FontSize, std::uint8_t(12));
    }
};

int main(int argc, char** argv) {
    const QByteArray socket = qgetenv("SCRIVORA_WAYLAND_DISPLAY");
    const QByteArray nestedIn = qgetenv("SCRIVORA_WAYLAND_X_DISPLAY");
    if (socket.isEmpty() || nestedIn.isEmpty()) {
        std::puts("SKIP: needs the Wayland session of scripts/test (SCRIVORA_WAYLAND_DISPLAY)");
        return 77;
    }
    qputenv("WAYLAND_DISPLAY", socket);
    qputenv("DISPLAY", nestedIn); // where xdotool types: into the compositor's window
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    WaylandSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "session_wayland.moc"
