#include "idlebench.h"
#include "figure.h"
#include "timing.h"

#include "Unit1a.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The figures of one document, shown in `form`; `suffix` names them.
void measure(TForm1& form, const char* suffix) {
    QWidget* viewport = form.Memo->viewport();
    // The caret in the middle line, at the same column in both documents, so that each blink
    // paints the same kind of cell.
    const Document& doc = form.Memo->document();
    const Position middle =
        std::min(doc.lineStart(Line(doc.lineCount().value / 2)) + 20, doc.length());
    form.Memo->setSelection(middle, middle);
    QCoreApplication::processEvents();

    // The blink's timer: the editor's one timer running while it sits idle with the keyboard.
    QTimer* blink = nullptr;
    for (QTimer* timer : form.Memo->findChildren<QTimer*>())
        if (timer->isActive())
            blink = timer;
    if (!blink) {
        std::printf("idle_error: the caret does not blink (no focus?)\n");
        return;
    }
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    const int turns = 201;
    std::vector<double> blinkMs, pollMs;
    for (int i = 0; i < turns; ++i) {
        // The blink timer's own tick, as its timer would deliver it, and the repaint.
        auto t = Clock::now();
        QTimerEvent tick(blink->timerId());
        QCoreApplication::sendEvent(blink, &tick);
        QCoreApplication::processEvents();
        blinkMs.push_back(msSince(t));

        t = Clock::now();
        form.dispatch(&TForm1::Timer1Timer);
        pollMs.push_back(msSince(t));
    }
    viewport->removeEventFilter(&counter);
    if (counter.paints < turns)
        std::printf("idle_error: %d blinks painted %d times\n", turns, counter.paints);
    const double b = median(blinkMs), p = median(pollMs);
    figure(("idle_blink_ms_" + std::string(suffix)).c_str(), b);
    figure(("idle_poll_ms_" + std::string(suffix)).c_str(), p);
    figure(("idle_tick_ms_" + std::string(suffix)).c_str(), b + p);

    // The real timers, for a while, with nothing else to do.
    const int idleMs = 3000;
    QEventLoop loop;
    QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    const double cpu0 = threadCpuMs();
    loop.exec();
    figure(("idle_cpu_percent_" + std::string(suffix)).c_str(),
           (threadCpuMs() - cpu0) * 100 / idleMs);
}

void showAndFocus(TForm1& form) {
    form.show();
    form.activateWindow();
    form.Memo->setFocus();
    QCoreApplication::processEvents();
}

// Loads `path` into the window and waits until it is shown, even when loading runs on its
// own; false when it never completes.
bool load(TForm1& form, const QString& path, Position bytes) {
    form.Memo->loadFile(path);
    const auto t = Clock::now();
    while (form.Memo->document().length() != bytes && msSince(t) < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QCoreApplication::processEvents();
    return form.Memo->document().length() == bytes;
}

} // namespace

void runIdleBench(const QString& bigFile) {
    QGuiApplication::clipboard()->clear(); // the poller looks for text every tick
    QTemporaryDir dir;
    // The small document is the big one's first 2 KB: the same lines, only fewer.
    const QString small = dir.filePath(QStringLiteral("small.txt"));
    QByteArray text;
    if (QFile f(bigFile); f.open(QIODevice::ReadOnly))
        text = f.read(2048);
    if (QFile f(small);
        text.size() != 2048 || !f.open(QIODevice::WriteOnly) || f.write(text) != 2048) {
        std::printf("idle_error: cannot write %s\n", qPrintable(small));
        return;
    }
    const Position bigBytes = QFileInfo(bigFile).size();

    TForm1 form({});
    showAndFocus(form);
    if (!load(form, small, 2048)) {
        std::printf("idle_error: the 2 KB file did not load\n");
        return;
    }
    measure(form, "2k");
    if (!load(form, bigFile, bigBytes)) {
        std::printf("idle_error: the big file did not load\n");
        return;
    }
    measure(form, "1g");
}
