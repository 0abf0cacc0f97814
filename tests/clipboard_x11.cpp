// The clipboard commands and the poller against the real X clipboard, with another program
// on the other side: xclip puts text, a picture or nothing on the CLIPBOARD selection, and
// reads back what the window left there after Copy, Cut and Delete. Runs on Qt's xcb
// platform under the X server that scripts/test starts; skips without DISPLAY.
#include "Unit1a.h"

#include <QAction>
#include <QClipboard>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

enum class Clip { Text, Image, Nothing };

const QString otherText = QStringLiteral("from another program \u2591\u2592\u2593 \u00e9");

QByteArray bytesOf(const TForm1& form) {
    const std::string b = form.Memo->bytes();
    return QByteArray(b.data(), qsizetype(b.size()));
}

// Runs xclip reading the CLIPBOARD while this program's event loop keeps running, so that
// the window can answer when it is the selection's owner.
QByteArray xclipRead(const QString& target) {
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    p.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
    loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return "<xclip did not finish>";
    }
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("<nothing>");
}

} // namespace

Q_DECLARE_METATYPE(Clip)

class XClipboardTest : public QObject {
    Q_OBJECT

    const bool haveDisplay;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> owners; // the xclips this test started

    // Makes xclip the owner of the CLIPBOARD with `state`, and waits until this program
    // sees it there. For Nothing, xclip takes the selection and quits, leaving no owner.
    bool putWithXclip(Clip state) {
        auto p = std::make_unique<QProcess>();
        if (state == Clip::Image) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            const QString png = dir.filePath("picture.png");
            if (!picture.save(png))
                return false;
            p->start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
        } else {
            p->start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
            p->write(otherText.toUtf8());
            p->closeWriteChannel();
        }
        if (!p->waitForStarted())
            return false;
        QClipboard* cb = QGuiApplication::clipboard();
        const bool seen = QTest::qWaitFor(
            [&] {
                if (cb->ownsClipboard())
                    return false;
                const QMimeData* m = cb->mimeData();
                return state == Clip::Image ? m && m->hasImage() : cb->text() == otherText;
            },
            10000);
        if (state == Clip::Nothing) {
            p->kill();
            p->waitForFinished();
            owners.push_back(std::move(p));
            return seen && QTest::qWaitFor(
                               [&] {
                                   const QMimeData* m = cb->mimeData();
                                   return !m || m->formats().isEmpty();
                               },
                               10000);
        }
        owners.push_back(std::move(p));
        return seen;
    }

    // A user's command comes with an X event, and Qt takes the clipboard over with that
    // event's time. A command triggered from code has none: Qt's last time could be older
    // than xclip's ownership, and the X server would then refuse the take-over. So the window
    // is shown and the real pointer moved onto it first, as before a user's click.
    static bool pointAt(TForm1& form) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return false;
        QWidget* area = form.Memo->viewport();
        const QPoint centre = area->mapToGlobal(area->rect().center());
        QProcess::execute("xdotool",
                          {"mousemove", QString::number(centre.x()), QString::number(centre.y())});
        return QTest::qWaitFor([area] { return area->underMouse(); }, 10000);
    }

    static bool waitForTicks(TForm1& form, int n) {
        int ticks = 0;
        auto c = QObject::connect(form.Timer1, &QTimer::timeout, [&ticks] { ++ticks; });
        const bool came = QTest::qWaitFor([&] { return ticks >= n; }, 10000);
        QObject::disconnect(c);
        return came;
    }

public:
    explicit XClipboardTest(bool display) : haveDisplay(display) {}

private slots:
    void initTestCase() {
        if (!haveDisplay)
            QSKIP("needs an X server in DISPLAY (scripts/test starts Xvfb)");
        for (const char* tool : {"xclip", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QString("needs %1 (scripts/test installs it)").arg(tool)));
        QVERIFY(dir.isValid());
    }

    void cleanup() {
        for (auto& p : owners) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
        owners.clear();
    }

    void pollerSeesWhatXclipPut_data() {
        QTest::addColumn<Clip>("clip");
        QTest::addColumn<bool>("pasteOn");
        QTest::newRow("text") << Clip::Text << true;
        QTest::newRow("image only") << Clip::Image << false;
        QTest::newRow("nothing") << Clip::Nothing << false;
    }

    void pollerSeesWhatXclipPut() {
        QFETCH(Clip, clip);
        QFETCH(bool, pasteOn);
        QVERIFY(putWithXclip(clip));
        TForm1 form({});
        QVERIFY(!form.Paste1->isEnabled() && !form.Paste2->isEnabled());
        QVERIFY(waitForTicks(form, pasteOn ? 1 : 3));
        QCOMPARE(form.Paste1->isEnabled(), pasteOn);
        QCOMPARE(form.Paste2->isEnabled(), pasteOn);
        if (pasteOn) {
            QVERIFY(form.Memo1->isEmpty()); // decided from the formats: the probe took nothing
            form.Memo->setBytes("[]");
            form.Memo->setSelection(1, 1);
            form.Paste1->trigger();
            QCOMPARE(bytesOf(form), QByteArray("[from another program \xB0\xB1\xB2 \x82]"));

            // The other program goes, and its text with it: Paste stays on and does nothing.
            cleanup();
            QVERIFY(QTest::qWaitFor(
                [] {
                    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
                    return !m || m->formats().isEmpty();
                },
                10000));
            QVERIFY(waitForTicks(form, 2));
            QVERIFY(form.Paste1->isEnabled() && form.Paste2->isEnabled());
            form.Paste2->trigger();
            QCOMPARE(bytesOf(form), QByteArray("[from another program \xB0\xB1\xB2 \x82]"));
        }
    }

    void commandsReadBackByXclip_data() {
        QTest::addColumn<Clip>("clip");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("readBack");

        const QByteArray sample = "Hello brave world";
        const QByteArray cut = "Hello world";
        QTest::newRow("Copy over text") << Clip::Text << "Copy1" << sample << "brave ";
        QTest::newRow("Cut over a picture") << Clip::Image << "Cut2" << cut << "brave ";
        QTest::newRow("Cut over nothing") << Clip::Nothing << "Cut1" << cut << "brave ";
        QTest::newRow("Delete over text") << Clip::Text << "Delete1" << cut << otherText;
        QTest::newRow("Delete over a picture") << Clip::Image << "Delete2" << cut << "brave ";
        QTest::newRow("Delete over nothing") << Clip::Nothing << "Delete1" << cut << "brave ";
    }

    void commandsReadBackByXclip() {
        QFETCH(Clip, clip);
        QFETCH(QString, entry);
        QFETCH(QByteArray, doc);
        QFETCH(QString, readBack);

        QVERIFY(putWithXclip(clip));
        TForm1 form({});
        form.Timer1->stop();
        form.Memo->setBytes("Hello brave world");
        form.Memo->setSelection(6, 12);
        QAction* action = form.findChild<QAction*>(entry);
        QVERIFY(action && action->isEnabled());
        QVERIFY(pointAt(form));
        action->trigger();

        QCOMPARE(bytesOf(form), doc);
        QCOMPARE(QString::fromUtf8(xclipRead("UTF8_STRING")), readBack);
        const QByteArray targets = xclipRead("TARGETS");
        QVERIFY2(!targets.contains("image/"), targets.constData()); // the picture is gone
        // Delete gives the other program's text back as text alone, without the editor's
        // own format of the deleted bytes.
        if (entry.startsWith("Delete") && clip == Clip::Text)
            QVERIFY2(!targets.contains(DosTextEdit::clipboardMimeType().toLatin1()),
                     targets.constData());
        QCOMPARE(form.Memo3->text(), QString());
    }

    // A copy of several megabytes reaches another program in both formats, each made only
    // when it is asked for: the text as UTF-8, and the bytes exactly.
    void largeCopyReadByXclip() {
        QVERIFY(putWithXclip(Clip::Nothing));
        TForm1 form({});
        form.Timer1->stop();
        std::string bytes;
        QByteArray text;
        for (int i = 0; bytes.size() < (3u << 20); ++i) {
            bytes += std::to_string(i) + " \xB0\xB1\xB2 \x82\x01\r\n";
            text += QByteArray::number(i) + " \u2591\u2592\u2593 \u00e9\u263a\n";
        }
        form.Memo->setBytes(bytes);
        form.SelectAll1->trigger();
        QVERIFY(pointAt(form));
        form.Copy1->trigger();
        const QByteArray readText = xclipRead("UTF8_STRING");
        QVERIFY2(
            readText == text,
            qPrintable(QString("%1 bytes of text, not %2").arg(readText.size()).arg(text.size())));
        const QByteArray readUtf8 = xclipRead("text/plain;charset=utf-8");
        QVERIFY2(
            readUtf8 == text,
            qPrintable(QString("%1 bytes of text, not %2").arg(readUtf8.size()).arg(text.size())));
        const QByteArray readBytes = xclipRead(DosTextEdit::clipboardMimeType());
        QVERIFY2(readBytes == QByteArray::fromStdString(bytes),
                 qPrintable(QString("%1 bytes, not %2").arg(readBytes.size()).arg(bytes.size())));
    }

    // Another program holds the clipboard and hangs (xclip, stopped; the window's last
    // answer from it is stale by then): the poller goes on ticking without an answer and Paste
    // stays off; Paste does nothing and Delete keeps the deleted text on the clipboard rather
    // than wait to give the other text back. Once the program answers, a later tick hears it.
    void ownerThatDoesNotAnswer_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Paste, then the owner wakes") << "Paste";
        QTest::newRow("Delete") << "Delete";
    }

    void ownerThatDoesNotAnswer() {
        QFETCH(QString, command);
        QVERIFY(putWithXclip(Clip::Text));
        const auto pid = pid_t(owners.back()->processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        QTest::qWait(1500);
        TForm1 form({});
        form.Memo->setBytes("Hello brave world");
        form.Memo->setSelection(6, 12);
        QVERIFY(waitForTicks(form, 3));
        QVERIFY(!form.Paste1->isEnabled() && !form.Paste2->isEnabled());
        if (command == "Paste") {
            QVERIFY(form.dispatch(&TForm1::Paste1Click));
            QCOMPARE(bytesOf(form), QByteArray("Hello brave world"));
            ::kill(pid, SIGCONT);
            QVERIFY(QTest::qWaitFor([&] { return form.Paste1->isEnabled(); }, 10000));
            QVERIFY(form.Paste2->isEnabled());
        } else {
            QVERIFY(pointAt(form));
            form.Delete1->trigger();
            QCOMPARE(bytesOf(form), QByteArray("Hello world"));
            QCOMPARE(QString::fromUtf8(xclipRead("UTF8_STRING")), QString("brave "));
        }
    }
};

int main(int argc, char** argv) {
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", haveDisplay ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    XClipboardTest test(haveDisplay);
    return QTest::qExec(&test, argc, argv);
}

#include "clipboard_x11.moc"
