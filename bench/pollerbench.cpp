/*
 * Times the clipboard poller's ticks with a large text on the clipboard. `runPollerBench` puts the
 * text there from inside this process. `runForeignPollerBench` has an xclip process own it, then
 * freezes that process with SIGSTOP to stand for an owner that never answers. Each window's timer
 * is stopped so that each tick runs only through `dispatch` and can be timed on its own. `run`
 * starts a short xclip read and checks its exit, to find out when the owner has the clipboard.
 */
#include "pollerbench.h"
#include "figure.h"
#include "memory.h"
#include "timing.h"

#include "Unit1a.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Microseconds elapsed on Clock since `start`.
double usSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

void runPollerBench(int megabytes) {
    {
        const QString line = QStringLiteral("The quick brown fox \u2591\u2592\u2593 jumps over the "
                                            "lazy dog; pack my box with five dozen.\r\n");
        QString big;
        // Reserves the target plus one line; the loop stops as soon as the size reaches
        // `megabytes` × 1,000,000, so the text overshoots by less than one line and never
        // reallocates.
        big.reserve(qsizetype(megabytes) * 1000 * 1000 + line.size());
        while (big.size() < qsizetype(megabytes) * 1000 * 1000)
            big += line;
        // The block ends `big`'s life before the window is created.
        QGuiApplication::clipboard()->setText(big);
    }

    TForm1 form({});
    form.Timer1->stop(); // ticks are run here, one by one
    form.Memo->setBytes("Hello brave world");

    QCoreApplication::processEvents(); // what the new window posted is not the tick's work
    auto start = Clock::now();
    form.dispatch(&TForm1::Timer1Timer);
    figure("poller_first_tick_us", usSince(start));
    if (!form.Paste1->isEnabled())
        std::printf("poller_error: Paste was not enabled\n");

    const int ticks = 1000;
    start = Clock::now();
    for (int i = 0; i < ticks; ++i)
        form.dispatch(&TForm1::Timer1Timer);
    // Average of 1000 ticks taken after Paste is on.
    figure("poller_tick_us", usSince(start) / ticks);

    // Selects bytes 6 to 12 of "Hello brave world", that is "brave ".
    form.Memo->setSelection(6, 12);
    start = Clock::now();
    form.Delete1->trigger();
    // usSince / 1000 turns the microseconds into milliseconds.
    figure("poller_delete_ms", usSince(start) / 1000);
}

namespace {

// Runs a program to its end, its output dropped; false when it failed.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // True only for a normal exit with code 0 within 30 seconds.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

void runForeignPollerBench(int megabytes) {
    QTemporaryDir dir;
    const QString file = dir.filePath("text.txt");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            std::printf("poller_error: cannot write %s\n", qPrintable(file));
            return;
        }
        const QByteArray line = "The quick brown fox jumps over the lazy dog; pack my box.\n";
        QByteArray block;
        // The block is about 1 MiB of repeated lines; whole blocks are written, so the file can
        // exceed the target by up to one block.
        while (block.size() < (1 << 20))
            block += line;
        for (qint64 written = 0; written < qint64(megabytes) * 1000 * 1000;)
            written += out.write(block);
    }
    QProcess owner;
    // With -quiet, xclip stays in the foreground and serves the selection until it is killed.
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i", file});
    if (!owner.waitForStarted()) {
        std::printf("poller_error: xclip did not start\n");
        return;
    }
    // Owned once another program can list its formats.
    bool owned = false;
    // Tries up to 100 times with 100 ms sleeps in between, about ten seconds in all.
    for (int i = 0; i < 100 && !owned; ++i) {
        owned = run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
        if (!owned)
            QThread::msleep(100);
    }
    if (!owned) {
        std::printf("poller_error: xclip did not take the clipboard\n");
        return;
    }
    QCoreApplication::processEvents();

    {
        TForm1 form({});
        form.Timer1->stop();               // ticks are run here, one by one
        QCoreApplication::processEvents(); // what the new window posted is not the tick's work
        const double before = statusMib("VmRSS:");
        const auto start = Clock::now();
        form.dispatch(&TForm1::Timer1Timer);
        figure("poller_foreign_first_tick_ms", msSince(start));
        figure("poller_foreign_first_tick_rss_mib", statusMib("VmRSS:") - before);
        int ticks = 1;
        // The count includes the first tick; after at most 40 ticks 250 ms apart, a Paste still
        // off prints -1.
        for (; !form.Paste1->isEnabled() && ticks < 40; ++ticks) {
            QThread::msleep(250);
            form.dispatch(&TForm1::Timer1Timer);
        }
        figure("poller_foreign_ticks_to_paste", form.Paste1->isEnabled() ? ticks : -1);
    }

    // A program that holds the clipboard and hangs: xclip again, stopped.
    owner.kill();
    // The first owner must be gone before the next xclip takes the clipboard.
    owner.waitForFinished();
    QProcess hung;
    hung.start("xclip", {"-quiet", "-selection", "clipboard", "-i", file});
    hung.waitForStarted();
    // Waits until the new xclip answers before it is stopped, so the frozen process is the
    // clipboard's owner.
    for (int i = 0; i < 100; ++i) {
        if (run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}))
            break;
        QThread::msleep(100);
    }
    ::kill(pid_t(hung.processId()), SIGSTOP);
    {
        // Each tick of this window asks the stopped owner, which never replies.
        TForm1 form({});
        form.Timer1->stop();
        form.Memo->setBytes("Hello brave world");
        double longest = 0;
        for (int i = 0; i < 8; ++i) {
            QThread::msleep(250);
            // Pending events are delivered before the clock starts, so they do not count in a
            // tick.
            QCoreApplication::processEvents();
            const auto start = Clock::now();
            form.dispatch(&TForm1::Timer1Timer);
            longest = std::max(longest, msSince(start));
        }
        form.Memo->setSelection(6, 12);
        const auto start = Clock::now();
        // Delete also hands the selection to the clipboard, so it is timed against the frozen
        // owner too.
        form.Delete1->trigger();
        longest = std::max(longest, msSince(start));
        figure("poller_hung_owner_tick_max_ms", longest);
    }
    ::kill(pid_t(hung.processId()), SIGCONT);
    hung.kill();
    hung.waitForFinished();
}
