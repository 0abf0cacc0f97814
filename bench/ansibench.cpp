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

#include <algorithm>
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

// ansi_first_screen_ms: from the open to both panes painted, the art view shown (F2) before
// the file is opened, as a user reading art has it. The whole picture is read in it (the load's
// change report reads it; finishReading() then finds nothing left), so the figure holds the
// editor's load, the full reading of the picture and the two paints, on one thread, in a
// process that has not read a picture before (its memory comes fresh from the system).
// ansi_edit_ms: a key typed near the start to the art view repainted, the picture brought up
// to date (its reading meets the one before the edit) — the median of 21.
void benchView(const QString& path) {
    DosTextEdit editor;
    editor.resize(640, 480);
    editor.show();
    ArtView pane(&editor);
    pane.resize(700, 480);
    pane.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    editor.loadFile(path);
    pane.finishReading();
    editor.viewport()->repaint();
    pane.viewport()->repaint();
    figure("ansi_first_screen_ms", msSince(t));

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

void runAnsiBench(const QString& dir) {
    const QString path = dir + QStringLiteral("/dense.ans");
    writeFile(path, denseArt());
    benchView(path);
    benchExport(path, dir);
    benchRandom();
}
