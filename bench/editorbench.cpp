#include "editorbench.h"
#include "figure.h"
#include "timing.h"

#include "dostextedit.h"
#include "textlayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Delivers what is pending, the repaint of what changed included.
void settle() {
    QCoreApplication::processEvents();
}

void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

// A shown editor of a typical window's size.
std::unique_ptr<DosTextEdit> makeEditor() {
    auto edit = std::make_unique<DosTextEdit>();
    edit->resize(800, 600);
    edit->show();
    edit->setFocus();
    settle();
    return edit;
}

// Loads `path` and times the first paint.
double loadAndPaint(DosTextEdit& edit, const QString& path) {
    edit.loadFile(path);
    const auto t = Clock::now();
    edit.viewport()->repaint();
    return msSince(t);
}

// The median time of a typed character, with its edit and repaint, at the caret.
double keystroke(DosTextEdit& edit) {
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const auto t = Clock::now();
        press(&edit, Qt::Key_X, {}, QStringLiteral("x"));
        settle();
        times.push_back(msSince(t));
    }
    return median(times);
}

double ctrlEnd(DosTextEdit& edit) {
    edit.setSelection(0, 0);
    settle();
    const auto t = Clock::now();
    press(&edit, Qt::Key_End, Qt::ControlModifier);
    settle();
    return msSince(t);
}

// Word wrap turned on over a long line, and the width changed under it: each first step after
// a change of width, where the line's rows at the caret are not known yet for that width.
void benchWidthChanges(const QString& longLineFile) {
    auto edit = makeEditor();
    edit->loadFile(longLineFile);
    settle();
    figure("long_line_mib", double(edit->document().length()) / (1 << 20));
    edit->setSelection(0, 0);
    edit->setWordWrap(true);
    auto t = Clock::now();
    press(edit.get(), Qt::Key_End, Qt::ControlModifier);
    settle();
    figure("long_line_1g_wrap_ctrl_end_ms", msSince(t));

    // A narrower window, then the first key: the resize and the key with their repaints.
    t = Clock::now();
    edit->resize(edit->width() - 123, edit->height());
    settle();
    press(edit.get(), Qt::Key_Left);
    settle();
    figure("long_line_1g_wrap_resize_ms", msSince(t));

    // Ctrl+= then Ctrl+-: the slower of the two.
    double zoom = 0;
    for (const Qt::Key key : {Qt::Key_Equal, Qt::Key_Minus}) {
        t = Clock::now();
        press(edit.get(), key, Qt::ControlModifier);
        settle();
        zoom = std::max(zoom, msSince(t));
    }
    figure("long_line_1g_wrap_zoom_ms", zoom);

    // Far into a line whose rows from different starts never meet (the generated text repeats
    // one phrase), the rows first shown are provisional until an idle walk from the line's
    // start reaches them: how long that walk takes, at this width, in slices as the editor's.
    TextLayout layout(&edit->document());
    layout.setWrapWidth(edit->viewport()->width() / edit->cellSize().width());
    layout.last();
    const bool provisional = !layout.settled();
    t = Clock::now();
    while (!layout.settled())
        layout.refine(std::chrono::milliseconds(2));
    figure("long_line_1g_wrap_provisional", provisional ? 1 : 0);
    figure("long_line_1g_wrap_settle_ms", msSince(t));
}

} // namespace

void runEditorBench(const QString& linesFile, const QString& longLineFile) {
    if (!linesFile.isEmpty()) {
        auto edit = makeEditor();
        figure("first_paint_ms", loadAndPaint(*edit, linesFile));

        // Typing in the middle: the keystroke, its edit and its repaint.
        const Position middle = edit->document().lineStart(Line(edit->lineCount().value / 2)) + 40;
        edit->setSelection(middle, middle);
        settle();
        figure("keystroke_ms", keystroke(*edit));

        figure("ctrl_end_ms", ctrlEnd(*edit));

        // Go to line 13,000,000 (or the last): the caret to its start, scrolled into view.
        const Position target =
            edit->document().lineStart(std::min(Line(13'000'000 - 1), edit->lineCount() - 1));
        edit->setSelection(0, 0);
        settle();
        const auto jump = Clock::now();
        edit->setSelection(target, target);
        settle();
        figure("go_to_line_ms", msSince(jump));

        edit->setSelection(middle, middle);
        settle();
        const auto t = Clock::now();
        edit->setWordWrap(true);
        settle();
        figure("wrap_on_ms", msSince(t));
    }

    if (!longLineFile.isEmpty()) {
        {
            auto edit = makeEditor();
            figure("long_line_first_paint_ms", loadAndPaint(*edit, longLineFile));
            figure("long_line_ctrl_end_ms", ctrlEnd(*edit));
            figure("long_line_keystroke_ms", keystroke(*edit)); // at the line's end
        }
        {
            auto wrapped = makeEditor();
            wrapped->setWordWrap(true);
            figure("long_line_wrap_first_paint_ms", loadAndPaint(*wrapped, longLineFile));
            figure("long_line_wrap_ctrl_end_ms", ctrlEnd(*wrapped));
            figure("long_line_wrap_keystroke_ms", keystroke(*wrapped));
        }
        benchWidthChanges(longLineFile);
    }
    std::fflush(stdout);
}
