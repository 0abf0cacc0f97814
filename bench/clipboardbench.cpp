/*
 * Measures what copying a big document out of the editor window costs, in memory and in GUI
 * responsiveness. `measure` loads the file into a new window with the poller's timer stopped,
 * resets the kernel's peak resident size, runs one step and prints that step's peak as a ratio to
 * the file and to its goal. `tick` drives the poller by hand between steps. `runPasteOutBench`
 * copies everything, then lets an outside xclip process read it while a one-millisecond timer
 * records the longest stall of the GUI thread.
 */
#include "clipboardbench.h"
#include "figure.h"
#include "memory.h"
#include "timing.h"

#include "Unit1a.h"
#include "clipboardtext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Runs `step` on a fresh window holding the file (the clipboard empty, Paste still off) and
// prints its peak resident size as `name`_peak_rss_mib and over the file; false when the
// file did not load or the peak could not be reset.
template <class Step>
bool measure(const char* name, const QString& file, double goalFactor, Step step) {
    // Clears the clipboard so the poller does not find text left there by an earlier step.
    QGuiApplication::clipboard()->clear();
    const double fileMib = double(QFileInfo(file).size()) / (1 << 20);
    TForm1 form({});
    form.Timer1->stop(); // the step runs the ticks it wants
    form.show();
    form.Memo->loadFile(file);
    QCoreApplication::processEvents();
    // Document length and file size are compared as byte counts; any difference means the load
    // failed.
    if (form.Memo->document().length() != QFileInfo(file).size()) {
        std::printf("clipboard_error: the file did not load\n");
        return false;
    }
    if (!resetPeakRss()) {
        std::printf("clipboard_error: cannot reset the peak resident size\n");
        return false;
    }
    const double before = statusMib("VmRSS:");
    step(form);
    QCoreApplication::processEvents();
    const double peak = statusMib("VmHWM:");
    const std::string prefix(name);
    figure((prefix + "_rss_before_mib").c_str(), before);
    figure((prefix + "_peak_rss_mib").c_str(), peak);
    figure((prefix + "_peak_rss_over_file_ratio").c_str(), peak / fileMib);
    // Goal ratio is (goalFactor × file + 64 MiB) / file; for a 1024 MiB file at 1.2 that is
    // (1228.8 + 64) / 1024 ≈ 1.26.
    figure((prefix + "_peak_rss_goal_ratio").c_str(), (goalFactor * fileMib + 64) / fileMib);
    return true;
}

// Runs the poller's handler `times` times, as its stopped timer would.
void tick(TForm1& form, int times) {
    for (int i = 0; i < times; ++i)
        form.dispatch(&TForm1::Timer1Timer);
}

} // namespace

void runClipboardBench(const QString& bigFile) {
    const bool copied = measure("copy_all", bigFile, 1.2, [](TForm1& form) {
        form.SelectAll1->trigger();
        form.Copy1->trigger();
        tick(form, 4);
    });
    // The delete step is skipped when the file did not load or the peak could not be reset.
    if (!copied)
        return;
    measure("delete_all", bigFile, 1.2, [](TForm1& form) {
        form.SelectAll1->trigger();
        form.Delete1->trigger();
        tick(form, 4); // Paste is off: the probe takes what Delete left on the clipboard
        // Paste turns on only if the poller found the deleted text on the clipboard, and the
        // document must be empty after Delete.
        if (!form.Paste1->isEnabled() || form.Memo->document().length() != 0)
            std::printf("clipboard_error: Delete did not leave the document on the clipboard\n");
    });
    // Leaves nothing of the document on the clipboard for later benches.
    QGuiApplication::clipboard()->clear();
}

void runPasteOutBench(const QString& bigFile) {
    TForm1 form({});
    form.Timer1->stop();
    form.show();
    form.Memo->loadFile(bigFile);
    QCoreApplication::processEvents();
    if (form.Memo->document().length() != QFileInfo(bigFile).size()) {
        std::printf("clipboard_error: the file did not load\n");
        return;
    }
    form.SelectAll1->trigger();
    form.Copy1->trigger();
    // Without ownership xclip would read another program's text, so the figures would mean
    // nothing.
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::printf("clipboard_error: the window did not take the clipboard\n");
        return;
    }
    {
        const auto start = Clock::now();
        // The braces end this full UTF-8 copy's life before the peak is reset, so it is not
        // counted in the transfer's peak.
        const QByteArray all = clipboardtext::toUtf8(
            form.Memo->document().snapshot(0, form.Memo->document().length()));
        figure("paste_out_1g_text_at_once_ms", msSince(start));
    }
    QCoreApplication::processEvents();
    resetPeakRss();
    const double before = statusMib("VmRSS:");

    QProcess reader;
    reader.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Ends the wait after 300000 ms (five minutes) even if xclip never finishes.
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    // The GUI thread's answers: a timer due every millisecond, and the longest wait for it.
    QTimer beat;
    // A precise 1 ms interval, so any gap well above 1 ms is time the event loop spent elsewhere.
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QElapsedTimer sinceBeat;
    qint64 longest = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // Gaps are kept in nanoseconds and turned into milliseconds when printed.
        longest = std::max(longest, sinceBeat.nsecsElapsed());
        sinceBeat.start();
    });
    const auto start = Clock::now();
    sinceBeat.start();
    beat.start();
    reader.start("xclip", {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
    loop.exec();
    beat.stop();
    const double ms = msSince(start);
    // Still running means the five-minute cap ended the loop; the process is then killed and no
    // figures are printed.
    if (reader.state() != QProcess::NotRunning || reader.exitCode() != 0) {
        std::printf("clipboard_error: xclip did not read the copy\n");
        reader.kill();
        reader.waitForFinished();
        return;
    }
    figure("paste_out_1g_max_gap_ms", double(longest) / 1e6);
    figure("paste_out_1g_ms", ms);
    // Measured against the resident size taken just after the reset, not as an absolute peak.
    figure("paste_out_1g_peak_rss_mib", statusMib("VmHWM:") - before);
}
