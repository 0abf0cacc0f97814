#include "pollerbench.h"
#include "figure.h"

#include "Unit1a.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double usSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

void runPollerBench(int megabytes) {
    {
        const QString line = QStringLiteral("The quick brown fox \u2591\u2592\u2593 jumps over the "
                                            "lazy dog; pack my box with five dozen.\r\n");
        QString big;
        big.reserve(qsizetype(megabytes) * 1000 * 1000 + line.size());
        while (big.size() < qsizetype(megabytes) * 1000 * 1000)
            big += line;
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
    figure("poller_tick_us", usSince(start) / ticks);

    form.Memo->setSelection(6, 12);
    start = Clock::now();
    form.Delete1->trigger();
    figure("poller_delete_ms", usSince(start) / 1000);
}
