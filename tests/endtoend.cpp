// End to end: the real scrivora binary in a real X session, driven only from outside as a
// person would drive it — xdotool for keys, xclip for the clipboard, wmctrl for the window
// manager's maximize and close requests, ImageMagick's import for screenshots, CUPS's PDF
// printer for printing. The test functions are the steps of one story and run in order;
// each one names what it checks, so a failure says which step broke.
//
// Needs DISPLAY (Xvfb with a window manager) and, for printing, CUPS with a default PDF
// printer; scripts/test starts both.
#include "dosglyphs.h"
#include "dostextedit.h"
#include "xdriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ---- X plumbing

using xdriver::Result;
using xdriver::run;
using xdriver::waitFor;

QStringList visibleWindows(const QString& namePattern) {
    const Result r = run("xdotool", {"search", "--onlyvisible", "--name", namePattern});
    return QString::fromLatin1(r.out).split('\n', Qt::SkipEmptyParts);
}

QRect geometry(const QString& window) {
    const Result r = run("xdotool", {"getwindowgeometry", "--shell", window});
    QRect g;
    for (const QString& line : QString::fromLatin1(r.out).split('\n')) {
        const int eq = line.indexOf('=');
        const QString key = line.left(eq);
        const int value = line.mid(eq + 1).toInt();
        if (key == "X")
            g.moveLeft(value);
        else if (key == "Y")
            g.moveTop(value);
        else if (key == "WIDTH")
            g.setWidth(value);
        else if (key == "HEIGHT")
            g.setHeight(value);
    }
    return g;
}

QSize screenSize() {
    const Result r = run("xdotool", {"getdisplaygeometry"});
    const QStringList wh = QString::fromLatin1(r.out).simplified().split(' ');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

void activate(const QString& window) {
    run("xdotool", {"windowactivate", "--sync", window});
}

// Real key presses through the XTEST extension, to whichever window has the focus.
void keys(const QString& window, const QStringList& sequence) {
    activate(window);
    for (const QString& k : sequence)
        run("xdotool", {"key", "--clearmodifiers", k});
}

QByteArray clipboardText() {
    return run("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"}, 3000).out;
}

// xclip keeps serving the selection from the background until another owner takes it.
void setClipboardText(const QByteArray& utf8) {
    QProcess p;
    p.start("sh", {"-c", "printf %s \"$1\" | xclip -selection clipboard -i >/dev/null 2>&1", "sh",
                   QString::fromUtf8(utf8)});
    p.waitForFinished(5000);
}

QImage screenshot(const QString& window) {
    const Result r = run("import", {"-window", window, "png:-"});
    return QImage::fromData(r.out, "PNG").convertToFormat(QImage::Format_RGB32);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The share of pixels that differ between `shot` at `offset` and `reference`.
double difference(const QImage& shot, QPoint offset, const QImage& reference) {
    qint64 differing = 0;
    for (int y = 0; y < reference.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y + offset.y()));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < reference.width(); ++x)
            differing += (a[x + offset.x()] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
    }
    return double(differing) / (double(reference.width()) * reference.height());
}

// ---- The document of the story: DOS art with box drawing, faces, notes and shades,
// then every byte from 0x80 to 0xFE, then a last line that the story edits.
QByteArray dosArt() {
    QByteArray art;
    art += "\xC9" + QByteArray(20, '\xCD') + "\xBB\r\n";
    art += "\xBA \x01 Scrivora \x03 \x0B \x0E  \xBA\r\n";
    art += "\xBA \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB shades  \xBA\r\n";
    art += "\xC8" + QByteArray(20, '\xCD') + "\xBC\r\n";
    for (int b = 0x80; b < 0xFF; ++b)
        art += char(b);
    art += "\r\nthe last line";
    return art;
}

} // namespace

class EndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir programDir; // the binary's own folder: its Scrivora.cfg lands here
    QTemporaryDir workDir;    // the current directory and the document's folder
    QString binary, document, config;
    QProcess app;
    QString window;
    QRect firstGeometry;
    QByteArray expected;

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
        const QString pid = QString::number(app.processId());
        QVERIFY2(waitFor(
                     [&] {
                         const Result r = run("xdotool", {"search", "--onlyvisible", "--pid", pid,
                                                          "--name", "^Scrivora$"});
                         window =
                             QString::fromLatin1(r.out).split('\n', Qt::SkipEmptyParts).value(0);
                         return !window.isEmpty();
                     },
                     30000),
                 "no visible window titled \"Scrivora\" appeared");
    }

    void closeAndWait() {
        run("wmctrl", {"-i", "-c", window});
        QVERIFY2(app.waitForFinished(15000), "the program did not end after the close request");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager (scripts/test starts one)");
        for (const char* tool : {"xdotool", "xclip", "wmctrl", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QString("needs %1 (scripts/test installs it)").arg(tool)));
        QVERIFY(programDir.isValid() && workDir.isValid());
        binary = programDir.filePath("scrivora");
        QVERIFY(QFile::copy(SCRIVORA_BINARY, binary));
        config = programDir.filePath("Scrivora.cfg");
        document = workDir.filePath("art.nfo");
        QFile f(document);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dosArt());
        f.close();
    }

    void cleanupTestCase() {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        run("pkill", {"-x", "xclip"});
    }

    void step1_startShowsTheDosArt() {
        start({document});
        firstGeometry = geometry(window);
        QCOMPARE(firstGeometry.size(), QSize(800, 600));
        const QSize screen = screenSize();
        const QPoint offCentre = firstGeometry.center() - QRect(QPoint(), screen).center();
        QVERIFY2(qAbs(offCentre.x()) <= 40 && qAbs(offCentre.y()) <= 40,
                 qPrintable(QString("window at %1,%2 is not centred")
                                .arg(firstGeometry.x())
                                .arg(firstGeometry.y())));

        // Draw the same bytes with the same editor code, font and glyph table here, and
        // find that picture in the screenshot, below the menu bar.
        DosTextEdit reference;
        reference.setBytes(dosArt().toStdString());
        reference.resize(760, 400);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        const QImage drawn =
            reference.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage part = drawn.copy(0, 0, 300, 90);
        QImage shot;
        double best = 1;
        QVERIFY(waitFor(
            [&] {
                shot = screenshot(window);
                if (shot.width() < 400 || shot.height() < 200)
                    return false;
                for (int dy = 0; dy <= 80; ++dy)
                    for (int dx = 0; dx <= 6; ++dx)
                        best = std::min(best, difference(shot, {dx, dy}, part));
                return best < 0.01;
            },
            15000));
    }

    void step2_copyAllGivesTheGlyphText() {
        keys(window, {"ctrl+a", "ctrl+c"});
        QString glyphs;
        const QByteArray lines = dosArt().replace("\r\n", "\n");
        for (char c : lines)
            glyphs += c == '\n' ? QString("\n")
                                : QString(QChar(char16_t(dosglyphs::toUnicode(std::uint8_t(c)))));
        QString got;
        const bool same = waitFor(
            [&] {
                got = QString::fromUtf8(clipboardText());
                return got == glyphs;
            },
            5000);
        QCOMPARE(got, glyphs);
        QVERIFY(same);
    }

    void step3_pasteDeleteAndSave() {
        const QByteArray other = " pasted words";
        setClipboardText(other);
        QVERIFY(waitFor([&] { return clipboardText() == other; }, 5000));
        keys(window, {"ctrl+End", "ctrl+v", "ctrl+shift+Left", "Delete", "ctrl+s"});
        expected = dosArt() + " pasted ";
        // Keys are handled in order: once the save shows the edits, Delete has run too.
        QVERIFY2(waitFor([&] { return readFile(document) == expected; }, 10000),
                 "the saved file does not hold the pasted text less the deleted word");
        // The clipboard holds the other program's text again, not the deleted word.
        QCOMPARE(clipboardText(), other);
    }

    void step4_untouchedBytesAreUnchanged() {
        const QByteArray original = dosArt();
        QFile f(workDir.filePath("original.nfo"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        const Result cmp =
            run("cmp", {"-n", QString::number(original.size()), f.fileName(), document});
        QVERIFY2(cmp.code == 0, cmp.out.constData());
    }

    void step5_altNumberTypesAByteAndFindFindsAWord() {
        // Alt with letters types nothing; Alt with 219 on the numeric pad types the full block
        // when Alt is let go.
        keys(window, {"ctrl+End", "alt+f", "alt+e", "alt+shift+a"});
        activate(window);
        run("xdotool", {"keydown", "alt", "key", "KP_2", "KP_1", "KP_9", "keyup", "alt"});
        keys(window, {"ctrl+s"});
        expected += '\xDB';
        QVERIFY2(waitFor([&] { return readFile(document) == expected; }, 10000),
                 qPrintable("saved: " + readFile(document).right(12).toHex(' ')));

        // Ctrl+F, a word and Enter select it; Escape gives the keys back to the editor, whose
        // Ctrl+C copies the selection.
        keys(window, {"ctrl+Home", "ctrl+f"});
        run("xdotool", {"type", "--delay", "30", "shades"});
        keys(window, {"Return", "Escape", "ctrl+c"});
        QByteArray copied;
        QVERIFY2(waitFor(
                     [&] {
                         copied = clipboardText();
                         return copied == "shades";
                     },
                     5000),
                 copied.constData());
    }

    void step6_printGoesToTheDefaultPrinter() {
        const QString pdfDir = qEnvironmentVariable("SCRIVORA_PDF_DIR");
        if (pdfDir.isEmpty() || run("lpstat", {"-d"}).code != 0)
            QSKIP("needs CUPS with a default PDF printer (scripts/test sets it up)");
        QDir dir(pdfDir);
        const QStringList before = dir.entryList({"*.pdf"}, QDir::Files);
        keys(window, {"ctrl+p"});
        QString pdf;
        QVERIFY2(waitFor(
                     [&] {
                         for (const QString& name : QDir(pdfDir).entryList({"*.pdf"}, QDir::Files))
                             if (!before.contains(name))
                                 pdf = QDir(pdfDir).filePath(name);
                         return !pdf.isEmpty() && run("lpstat", {"-o"}).out.isEmpty();
                     },
                     60000),
                 "no PDF came out of the printer");
        // The job is titled with the document's path. The printer's PostScript round trip
        // keeps the page's text readable for plain words like "shades".
        QVERIFY2(run("pdfinfo", {pdf}).out.contains(document.toUtf8()), "job title");
        const QByteArray text = run("pdftotext", {"-layout", pdf, "-"}).out;
        QVERIFY2(text.contains("shades"), text.constData());
        QFile::remove(pdf);
    }

    void step7_maximizedCloseComesBackMaximized() {
        run("wmctrl", {"-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"});
        const QSize screen = screenSize();
        QVERIFY2(waitFor([&] { return geometry(window).width() > screen.width() - 50; }),
                 "the window manager did not maximize the window");
        closeAndWait();

        const QByteArray cfg = readFile(config);
        QCOMPARE(cfg.size(), 12);
        QCOMPARE(int(cfg[9]), 1); // Maximized
        const auto i16 = [&](int at) { return qint16(quint8(cfg[at]) | quint8(cfg[at + 1]) << 8); };
        QCOMPARE(QSize(i16(4), i16(6)), QSize(800, 600));

        start({document});
        QVERIFY2(waitFor([&] { return geometry(window).width() > screen.width() - 50; }),
                 "the window did not come back maximized");
        run("wmctrl", {"-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"});
        QVERIFY2(waitFor([&] { return geometry(window) == firstGeometry; }),
                 qPrintable(QString("restored to %1,%2 %3x%4 instead of the earlier bounds")
                                .arg(geometry(window).x())
                                .arg(geometry(window).y())
                                .arg(geometry(window).width())
                                .arg(geometry(window).height())));
    }

    void step8_failedSettingsWriteKeepsTheWindow() {
        QVERIFY(QFile::remove(config));
        QVERIFY(QDir().mkdir(config));
        run("wmctrl", {"-i", "-c", window});
        const QString pid = QString::number(app.processId());
        QString box;
        QVERIFY2(waitFor([&] {
                     const Result r = run("xdotool", {"search", "--onlyvisible", "--pid", pid,
                                                      "--name", "^Scrivora$"});
                     for (const QString& w :
                          QString::fromLatin1(r.out).split('\n', Qt::SkipEmptyParts))
                         if (w != window)
                             box = w;
                     return !box.isEmpty();
                 }),
                 "no error box captioned \"Scrivora\" appeared");
        QCOMPARE(app.state(), QProcess::Running);
        keys(box, {"Return"});
        QVERIFY2(waitFor([&] { return !visibleWindows("^Scrivora$").contains(box); }),
                 "the error box did not close");
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(visibleWindows("^Scrivora$").contains(window));

        QVERIFY(QDir().rmdir(config));
        closeAndWait();
        QCOMPARE(readFile(config).size(), 12);
    }
};

QTEST_MAIN(EndToEnd)
#include "endtoend.moc"
