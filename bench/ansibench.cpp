#include "ansibench.h"
#include "ansipicture.h"
#include "artimage.h"
#include "artview.h"
#include "dostextedit.h"
#include "figure.h"
#include "memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Rows of blocks and shades in changing colours, with the cursor moved forward, up and down,
// saved and restored, the way drawn art is: about 1 MiB.
std::string denseArt() {
    std::string s;
    QRandomGenerator rng(2024);
    static const char kGlyphs[] = "\xdb\xb2\xb1\xb0\xdc\xdf ";
    while (s.size() < (std::size_t(1) << 20)) {
        int column = 0;
        while (column < 76) {
            switch (rng.bounded(8)) {
            case 0:
                s += "\x1b[" + std::to_string(rng.bounded(4)) + "C";
                column += 3;
                break;
            case 1:
                s += "\x1b[0;" + std::to_string(30 + rng.bounded(8)) + ";" +
                     std::to_string(40 + rng.bounded(8)) + "m";
                break;
            case 2:
                s += "\x1b[1;" + std::to_string(30 + rng.bounded(8)) + "m";
                break;
            case 3:
                s += "\x1b[s\x1b[A\xdc\x1b[u";
                break;
            default:
                for (int k = 0; k < 3; ++k, ++column)
                    s += kGlyphs[rng.bounded(7)];
            }
        }
        s += "\x1b[0m\r\n";
    }
    return s;
}

void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::fprintf(stderr, "ansibench: cannot write %s\n", qPrintable(path));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The page faults this process has taken so far (those that found the page in memory).
long minorFaults() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One open of `path` with the art view shown, in an editor and a view of their own: the time
// from the open to both panes painted, and the page faults taken in it. The two widgets are
// handed on for what comes after.
struct OpenedView {
    std::unique_ptr<DosTextEdit> editor;
    std::unique_ptr<ArtView> pane;
};
struct FirstScreen {
    double ms = 0;
    long faults = 0;
};
// What the figure times, alone in a function of its own (a profiler can count just it).
[[gnu::noinline]] void openAndPaint(DosTextEdit& editor, ArtView& pane, const QString& path) {
    editor.loadFile(path);
    pane.finishReading();
    editor.viewport()->repaint();
    pane.viewport()->repaint();
}
FirstScreen firstScreen(const QString& path, OpenedView* keep = nullptr) {
    auto editor = std::make_unique<DosTextEdit>();
    editor->resize(640, 480);
    editor->show();
    auto pane = std::make_unique<ArtView>(editor.get());
    pane->resize(700, 480);
    pane->show();
    QApplication::processEvents();
    const long faults = minorFaults();
    QElapsedTimer t;
    t.start();
    openAndPaint(*editor, *pane, path);
    const FirstScreen done{msSince(t), minorFaults() - faults};
    if (keep)
        *keep = {std::move(editor), std::move(pane)};
    return done;
}

// ansi_first_screen_ms: from the open to both panes painted, the art view shown (F2) before
// the file is opened, as a user reading art has it. The whole picture is read in it (the load's
// change report reads it; finishReading() then finds nothing left), so the figure holds the
// editor's load, the full reading of the picture and the two paints, on one thread, in a
// process that has not read a picture before (its memory comes fresh from the system).
// ansi_edit_ms: a key typed near the start to the art view repainted, the picture brought up
// to date (its reading meets the one before the edit) — the median of 21.
void benchView(const QString& path) {
    OpenedView opened;
    figure("ansi_first_screen_ms", firstScreen(path, &opened).ms);
    DosTextEdit& editor = *opened.editor;
    ArtView& pane = *opened.pane;
    QElapsedTimer t;

    std::vector<double> edits;
    for (int i = 0; i < 21; ++i) {
        editor.setSelection(100 + i, 100 + i);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        t.restart();
        QApplication::sendEvent(&editor, &press);
        QApplication::sendEvent(&editor, &release);
        pane.finishReading();
        pane.viewport()->repaint();
        edits.push_back(msSince(t));
    }
    figure("ansi_edit_ms", median(edits));
}

void benchExport(const QString& path, const QString& dir) {
    const QString ansilove = QStandardPaths::findExecutable(QStringLiteral("ansilove"));
    if (ansilove.isEmpty()) {
        std::fprintf(stderr, "ansibench: ansilove is not installed; no PNG ratio\n");
        return;
    }
    DosTextEdit editor;
    editor.loadFile(path);
    ArtView pane(&editor); // the font the view draws in
    if (!pane.font())
        return;
    std::vector<double> ours, theirs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        ansi::Picture picture;
        picture.update(editor.document());
        artimage::savePng(picture.screen(), *pane.font(), 1, dir + QStringLiteral("/ours.png"));
        ours.push_back(msSince(t));
        t.restart();
        QProcess::execute(ansilove,
                          {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("8"),
                           QStringLiteral("-o"), dir + QStringLiteral("/theirs.png"), path});
        theirs.push_back(msSince(t));
    }
    figure("ansi_png_ms", median(ours));
    figure("ansilove_png_ms", median(theirs));
    figure("ansi_png_vs_ansilove_ratio", median(ours) / median(theirs));
}

// 100 MiB of random bytes read into the picture: the time and what it held.
void benchRandom() {
    std::string bytes(std::size_t(100) << 20, '\0');
    QRandomGenerator rng(99);
    rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    std::replace(bytes.begin(), bytes.end(), '\x1a', 'z'); // SUB would end it at once
    Document doc;
    doc.insert(0, bytes);
    std::string().swap(bytes);
    resetPeakRss();
    const double before = statusMib("VmRSS:");
    QElapsedTimer t;
    t.start();
    ansi::Picture picture;
    picture.update(doc);
    figure("ansi_random_100mib_read_ms", msSince(t));
    figure("ansi_random_100mib_peak_mib", statusMib("VmHWM:") - before);
    t.restart();
    doc.insert(50 << 20, "x");
    picture.update(doc);
    figure("ansi_random_100mib_edit_ms", msSince(t));
}

} // namespace

void runAnsiFirstBench(const QString& dir, int turns) {
    const QString path = dir + QStringLiteral("/dense.ans");
    writeFile(path, denseArt());
    std::vector<double> times, faults;
    for (int i = 0; i < std::max(turns, 1); ++i) {
        const FirstScreen turn = firstScreen(path);
        times.push_back(turn.ms);
        faults.push_back(double(turn.faults));
    }
    figure("ansi_first_screen_first_ms", times.front());
    figure("ansi_first_screen_median_ms", median(times));
    figure("ansi_first_screen_first_page_faults", faults.front());
    figure("ansi_first_screen_median_page_faults", median(faults));
}

void runAnsiBench(const QString& dir) {
    const QString path = dir + QStringLiteral("/dense.ans");
    writeFile(path, denseArt());
    benchView(path);
    benchExport(path, dir);
    benchRandom();
}
