// Driving the real program from outside, as the X11 end-to-end tests do: another program run
// to its end (xdotool, xclip, wmctrl), and a wait that keeps handling events.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace xdriver {

struct Result {
    int code = -1; // -1 when it did not end in time or crashed
    QByteArray out;
};

// Runs `program` to its end, or stops it after `timeoutMs`.
inline Result run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    return r;
}

// Waits, handling events, until `cond` holds or `timeoutMs` has passed.
template <class Cond> bool waitFor(Cond cond, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace xdriver
