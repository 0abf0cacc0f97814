// Which part of the document the editor shows, without a window: the first row kept on the
// text through edits, wrapping and a new document; the caret brought into view; scrolling by
// rows and pages; points and cells mapped to byte offsets and back; the scroll bars' numbers.
#include "viewstate.h"

#include <QTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

Document documentOf(const std::string& bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return Document(std::move(buffer), Position(bytes.size()));
}

// `count` lines "line 0", "line 1" ... each ended by `eol`.
std::string numberedLines(int count, const std::string& eol = "\n") {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "line " + std::to_string(i) + eol;
    return s;
}

// The offset where line `n` of numberedLines() starts.
Position startOfLine(const std::string& bytes, int n, const std::string& eol = "\n") {
    Position pos = 0;
    for (int i = 0; i < n; ++i)
        pos = Position(bytes.find(eol, std::size_t(pos))) + Position(eol.size());
    return pos;
}

// An editor as a front end wires it: the core's reports go to the view as both programs pass
// them on, and what the view asks to repaint is recorded.
struct Editor final : EditorCore::Listener, ViewState::Listener {
    EditorCore core;
    ViewState view{core};
    int repaintsAll = 0;
    std::vector<std::pair<int, int>> repaintedRows;
    int scrolls = 0;
    bool revealAfterEdits = true; // as the programs do; off to see the first row kept alone

    // A window of `rows` full rows (and `extraPixels` of a row more) by `columns` columns.
    Editor(const std::string& bytes, int rows, int columns, int extraPixels = 0) {
        core.setListener(this);
        view.setListener(this);
        view.setCell(kCellWidth, kCellHeight);
        view.resize(columns * kCellWidth, rows * kCellHeight + extraPixels);
        core.replaceDocument(documentOf(bytes));
        clearRecords();
    }
    void clearRecords() {
        repaintsAll = 0;
        repaintedRows.clear();
        scrolls = 0;
    }
    // The start of the visual line on screen row `row`.
    Position rowStart(int row) const { return view.positionAt(row, 0); }

    void textEdited(const Change& change, std::uint64_t) override {
        view.edited(change);
        if (revealAfterEdits)
            view.revealCaret();
    }
    void documentReplaced() override { view.documentReplaced(); }
    void selectionMoved(Position, Position) override {}
    void revealCaret() override { view.revealCaret(); }
    void scrollRows(int rows) override { view.scrollRows(rows); }
    void overwriteModeChanged() override {}

    void repaintRows(int first, int last) override { repaintedRows.emplace_back(first, last); }
    void repaintAll() override { ++repaintsAll; }
    void scrolled() override { ++scrolls; }
};

} // namespace

class ViewStateTest : public QObject {
    Q_OBJECT
private slots:
    void gridFromPixels_data();
    void gridFromPixels();
    void topKeptThroughEdits_data();
    void topKeptThroughEdits();
    void repaintsWhatAnEditChanged_data();
    void repaintsWhatAnEditChanged();
    void wrapKeepsTheCaretsScreenRow_data();
    void wrapKeepsTheCaretsScreenRow();
    void narrowerWrapKeepsTheTopText();
    void newDocumentStartsAtTheTop();
    void caretBroughtIntoViewByRows_data();
    void caretBroughtIntoViewByRows();
    void caretBroughtIntoViewByColumns_data();
    void caretBroughtIntoViewByColumns();
    void scrollsByRowsAndPages_data();
    void scrollsByRowsAndPages();
    void lastTopShowsTheEndOnTheLastFullRow();
    void wheelScrollsByWholeNotches_data();
    void wheelScrollsByWholeNotches();
    void cellsAndPositionsRoundTrip_data();
    void cellsAndPositionsRoundTrip();
    void pointsGoToTheNearestBoundary_data();
    void pointsGoToTheNearestBoundary();
    void caretBoxFollowsTheMode();
    void verticalBarIsProportionalToTheTop();
    void horizontalBarReachesTheWidestRowAndTheCaret();
    void draggingPastAnEdgeScrollsTowardsThePointer_data();
    void draggingPastAnEdgeScrollsTowardsThePointer();
};

void ViewStateTest::gridFromPixels_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fullRows");
    QTest::addColumn<int>("visibleRows");
    QTest::addColumn<int>("columns");
    QTest::newRow("whole cells") << 80 << 160 << 10 << 10 << 10;
    QTest::newRow("a part row and column") << 85 << 165 << 10 << 11 << 10;
    QTest::newRow("less than a cell") << 3 << 5 << 1 << 1 << 1;
    QTest::newRow("nothing") << 0 << 0 << 1 << 1 << 1;
}

void ViewStateTest::gridFromPixels() {
    QFETCH(int, width);
    QFETCH(int, height);
    Editor e("", 1, 1);
    e.view.resize(width, height);
    QFETCH(int, fullRows);
    QFETCH(int, visibleRows);
    QFETCH(int, columns);
    QCOMPARE(e.view.fullRows(), fullRows);
    QCOMPARE(e.view.visibleRows(), visibleRows);
    QCOMPARE(e.view.columns(), Column(columns));
    QCOMPARE(e.view.pageRows(), std::max(1, fullRows - 1));
}

void ViewStateTest::topKeptThroughEdits_data() {
    QTest::addColumn<int>("topLine");
    QTest::addColumn<Position>("editAt");
    QTest::addColumn<Position>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<Position>("expectedTopShift"); // -1: the top goes to the edit's row
    // 100 lines "line N\n"; the view stands on line 50.
    QTest::newRow("lines inserted above") << 50 << Position(0) << Position(0) << "a\nb\n"
                                          << Position(4);
    QTest::newRow("bytes removed above") << 50 << Position(0) << Position(7) << "" << Position(-7);
    QTest::newRow("typing inside the view")
        << 50 << Position(-3) << Position(0) << "xyz" << Position(0);
    QTest::newRow("the top's own line removed")
        << 50 << Position(-1) << Position(10) << "" << Position(-1);
}

void ViewStateTest::topKeptThroughEdits() {
    QFETCH(int, topLine);
    QFETCH(Position, editAt);
    QFETCH(Position, removed);
    QFETCH(QString, inserted);
    QFETCH(Position, expectedTopShift);
    const std::string bytes = numberedLines(100);
    Editor e(bytes, 10, 40);
    const Position top = startOfLine(bytes, topLine);
    e.view.setTop(top);
    QCOMPARE(e.view.top(), top);
    // editAt < 0 counts from the top: -3 is three lines into the view, -1 just before the top.
    const Position at = editAt == -3   ? startOfLine(bytes, topLine + 3) + 2
                        : editAt == -1 ? top - 3
                                       : editAt;
    const std::string ins = inserted.toStdString();
    // The edit replaces a selection (the caret is then where the edit was); the caret is not
    // brought into view afterwards, which would move the top by a rule of its own.
    e.core.setSelection(at + removed, at);
    e.view.setTop(top);
    e.revealAfterEdits = false;
    e.core.replaceSelection(ins);
    if (expectedTopShift == -1) {
        // The text under the top is gone: the top is the row where the edit happened.
        QCOMPARE(e.view.top(), e.core.layout().lineAt(at).start);
    } else {
        QCOMPARE(e.view.top(), top + expectedTopShift);
        QCOMPARE(e.core.document().bytes().substr(std::size_t(e.view.top()), 7), "line 50");
    }
}

void ViewStateTest::repaintsWhatAnEditChanged_data() {
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    QTest::newRow("a byte, wrap off: its row") << false << "x" << false << 3 << 3;
    QTest::newRow("a byte, wrap on: to the bottom") << true << "x" << false << 3 << 9;
    QTest::newRow("a line break: everything") << false << "\n" << true << 0 << 0;
}

void ViewStateTest::repaintsWhatAnEditChanged() {
    QFETCH(bool, wrap);
    QFETCH(QString, typed);
    QFETCH(bool, all);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    const std::string bytes = numberedLines(100);
    Editor e(bytes, 10, 40);
    e.view.setWrap(wrap);
    e.core.setSelection(startOfLine(bytes, 3) + 2, startOfLine(bytes, 3) + 2);
    e.clearRecords();
    e.core.typeBytes(typed.toStdString());
    if (all) {
        QVERIFY(e.repaintsAll > 0);
    } else {
        QCOMPARE(e.repaintsAll, 0);
        QCOMPARE(e.repaintedRows.size(), std::size_t(1));
        QCOMPARE(e.repaintedRows[0], std::make_pair(firstRow, lastRow));
    }
}

void ViewStateTest::wrapKeepsTheCaretsScreenRow_data() {
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("expectedRow");
    // 60 lines of 100 bytes in 40 columns (three rows each with wrap on); the view shows
    // line 20 first.
    QTest::newRow("caret on screen stays on its row") << 24 << 4;
    QTest::newRow("caret off screen comes to the top") << 50 << 0;
}

void ViewStateTest::wrapKeepsTheCaretsScreenRow() {
    QFETCH(int, caretLine);
    QFETCH(int, expectedRow);
    std::string bytes;
    for (int i = 0; i < 60; ++i)
        bytes += std::string(99, char('a' + i % 26)) + "\n";
    Editor e(bytes, 10, 40);
    const Position caret = Position(caretLine) * 100 + 5;
    e.core.setSelection(caret, caret);
    e.view.setTop(20 * 100);
    const int before = e.view.rowOf(caret);
    e.view.setWrap(true);
    QCOMPARE(e.view.rowOf(caret), expectedRow);
    if (before >= 0 && before < 10)
        QCOMPARE(e.view.rowOf(caret), before);
    e.view.setWrap(false);
    QCOMPARE(e.view.rowOf(caret), expectedRow);
}

void ViewStateTest::narrowerWrapKeepsTheTopText() {
    // One long line of words; the top stands on a wrapped row in its middle. A narrower window
    // puts the top at the start of the new row that holds that text.
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "word" + std::to_string(i % 10) + " ";
    Editor e(bytes, 5, 30);
    e.view.setWrap(true);
    e.view.scrollRows(10);
    const Position top = e.view.top();
    QVERIFY(top > 0);
    e.view.resize(17 * kCellWidth, 5 * kCellHeight);
    const VisualLine vl = e.core.layout().lineAt(top);
    QCOMPARE(e.view.top(), vl.start);
    QVERIFY(vl.start <= top && top < vl.end);
}

void ViewStateTest::newDocumentStartsAtTheTop() {
    Editor e(std::string(500, 'x') + "\n" + numberedLines(100), 10, 40);
    e.core.setSelection(400, 400); // far right: the first column moves
    e.view.scrollRows(30);
    QVERIFY(e.view.top() > 0);
    QVERIFY(e.view.firstColumn() > 0);
    e.core.replaceDocument(documentOf(numberedLines(200)));
    QCOMPARE(e.view.top(), Position(0));
    QCOMPARE(e.view.firstColumn(), Column(0));
    QVERIFY(e.repaintsAll > 0);
}

void ViewStateTest::caretBroughtIntoViewByRows_data() {
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("expectedRow");
    // 10 full rows and part of an 11th; the view shows line 40 first.
    QTest::newRow("on screen: no scroll") << 45 << 5;
    QTest::newRow("on the part row: up to the last full row") << 50 << 9;
    QTest::newRow("below: on the last full row") << 80 << 9;
    QTest::newRow("above: on the first row") << 10 << 0;
}

void ViewStateTest::caretBroughtIntoViewByRows() {
    QFETCH(int, caretLine);
    QFETCH(int, expectedRow);
    const std::string bytes = numberedLines(100);
    Editor e(bytes, 10, 40, kCellHeight / 2);
    e.view.setTop(startOfLine(bytes, 40));
    e.core.setSelection(startOfLine(bytes, caretLine) + 1, startOfLine(bytes, caretLine) + 1);
    QCOMPARE(e.view.rowOf(e.core.caret()), expectedRow);
}

void ViewStateTest::caretBroughtIntoViewByColumns_data() {
    QTest::addColumn<Column>("firstBefore");
    QTest::addColumn<Position>("caret");
    QTest::addColumn<Column>("firstAfter");
    // 40 columns: a margin of 8 on the side the caret came in from.
    QTest::newRow("inside") << Column(0) << Position(39) << Column(0);
    QTest::newRow("past the right edge") << Column(0) << Position(100) << Column(100 - 40 + 1 + 8);
    QTest::newRow("left of the first column") << Column(200) << Position(150) << Column(150 - 8);
    QTest::newRow("near the start") << Column(200) << Position(3) << Column(0);
}

void ViewStateTest::caretBroughtIntoViewByColumns() {
    QFETCH(Column, firstBefore);
    QFETCH(Position, caret);
    QFETCH(Column, firstAfter);
    Editor e(std::string(1000, 'x'), 10, 40);
    e.view.setFirstColumn(firstBefore);
    e.core.setSelection(caret, caret);
    QCOMPARE(e.view.firstColumn(), firstAfter);
    // With wrap on, nothing scrolls sideways.
    e.view.setWrap(true);
    QCOMPARE(e.view.firstColumn(), Column(0));
    e.view.scrollColumns(5);
    QCOMPARE(e.view.firstColumn(), Column(0));
}

void ViewStateTest::scrollsByRowsAndPages_data() {
    QTest::addColumn<int>("startLine");
    QTest::addColumn<int>("action"); // ViewState::Scroll
    QTest::addColumn<int>("expectedLine");
    // 100 lines and an empty last one, 10 full rows: the last top is line 91.
    using S = ViewState::Scroll;
    QTest::newRow("row down") << 0 << int(S::RowDown) << 1;
    QTest::newRow("row up at the start") << 0 << int(S::RowUp) << 0;
    QTest::newRow("page down: a screen less a row") << 0 << int(S::PageDown) << 9;
    QTest::newRow("page up") << 50 << int(S::PageUp) << 41;
    QTest::newRow("page down near the end stops") << 88 << int(S::PageDown) << 91;
    QTest::newRow("to the end") << 0 << int(S::ToEnd) << 91;
    QTest::newRow("to the start") << 70 << int(S::ToStart) << 0;
}

void ViewStateTest::scrollsByRowsAndPages() {
    QFETCH(int, startLine);
    QFETCH(int, action);
    QFETCH(int, expectedLine);
    const std::string bytes = numberedLines(100);
    Editor e(bytes, 10, 40);
    e.view.setTop(startOfLine(bytes, startLine));
    e.clearRecords();
    e.view.scroll(ViewState::Scroll(action));
    QCOMPARE(e.view.top(), startOfLine(bytes, expectedLine));
    QVERIFY(e.scrolls > 0);
    QCOMPARE(e.repaintsAll > 0, startLine != expectedLine);
}

void ViewStateTest::lastTopShowsTheEndOnTheLastFullRow() {
    // Wrapped rows count as rows: 30 lines of 100 bytes at 40 columns are 90 rows.
    std::string bytes;
    for (int i = 0; i < 30; ++i)
        bytes += std::string(99, 'a') + "\n";
    bytes += "end";
    Editor e(bytes, 10, 40, 5);
    e.view.setWrap(true);
    e.view.setTop(Position(bytes.size()));
    QCOMPARE(e.view.top(), e.view.maxTop());
    QCOMPARE(e.view.rowOf(Position(bytes.size())), e.view.fullRows() - 1);
    // A document shorter than the window never scrolls.
    Editor small(numberedLines(3), 10, 40);
    small.view.scrollRows(5);
    QCOMPARE(small.view.top(), Position(0));
}

void ViewStateTest::wheelScrollsByWholeNotches_data() {
    QTest::addColumn<QList<int>>("turns"); // eighths of a degree, 120 a notch
    QTest::addColumn<int>("rows");         // where the view stands after them, from line 50
    QTest::newRow("a notch towards the user") << QList<int>{-120} << 3;
    QTest::newRow("a notch away") << QList<int>{120} << -3;
    QTest::newRow("parts of a notch add up") << QList<int>{-40, -40, -39} << 0;
    QTest::newRow("the third part makes a notch") << QList<int>{-40, -40, -40} << 3;
    QTest::newRow("a turn back cancels a part") << QList<int>{-100, 100, -100} << 0;
    QTest::newRow("two notches at once") << QList<int>{-240} << 6;
}

void ViewStateTest::wheelScrollsByWholeNotches() {
    QFETCH(QList<int>, turns);
    QFETCH(int, rows);
    const std::string bytes = numberedLines(100);
    Editor e(bytes, 10, 40);
    e.view.setTop(startOfLine(bytes, 50));
    for (int angle : turns)
        e.view.wheelRows(angle, 3);
    QCOMPARE(e.view.top(), startOfLine(bytes, 50 + rows));
    // Sideways: a column for every third of a notch.
    e.view.setFirstColumn(10);
    e.view.wheelColumns(-80);
    QCOMPARE(e.view.firstColumn(), Column(12));
    e.view.wheelColumns(120);
    QCOMPARE(e.view.firstColumn(), Column(9));
}

void ViewStateTest::cellsAndPositionsRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("columns");
    QTest::newRow("plain lines") << QByteArray("abc\ndefgh\n\nij") << false << 40;
    QTest::newRow("tabs") << QByteArray("a\tb\t\tc\n\tx") << false << 40;
    QTest::newRow("CR LF and lone CR") << QByteArray("ab\r\ncd\rEF\r\n") << false << 40;
    QTest::newRow("wrapped words")
        << QByteArray("one two three four five six seven eight nine") << true << 12;
    QTest::newRow("wrapped tabs") << QByteArray("ab\tcd\t\tef\tgh ij") << true << 12;
}

// Every position on screen maps to a cell, and that cell's left boundary back to it.
void ViewStateTest::cellsAndPositionsRoundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, wrap);
    QFETCH(int, columns);
    const std::string text = bytes.toStdString();
    Editor e(text, 10, columns);
    e.view.setWrap(wrap);
    for (Position pos = 0; pos <= Position(text.size()); ++pos) {
        if (pos > 0 && text[std::size_t(pos - 1)] == '\r' && text[std::size_t(pos)] == '\n')
            continue; // between CR and LF is not a place
        ViewState::Cell cell;
        QVERIFY(e.view.cellOf(pos, cell));
        QCOMPARE(e.view.positionAt(cell.row, double(cell.column)), pos);
        QCOMPARE(e.view.positionAtPoint(int(cell.column) * kCellWidth,
                                        cell.row * kCellHeight + kCellHeight - 1),
                 pos);
    }
}

void ViewStateTest::pointsGoToTheNearestBoundary_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<Position>("expected");
    // "abcdef\nghi\n" with the first column at 2: screen column 0 is 'c'.
    QTest::newRow("left half of a cell") << 3 << 0 << Position(2);
    QTest::newRow("right half of a cell") << 5 << 0 << Position(3);
    QTest::newRow("past the line's end") << 300 << 16 << Position(10);
    QTest::newRow("left of the window") << -40 << 16 << Position(7);
    QTest::newRow("above the window") << 0 << -1 << Position(2);
    QTest::newRow("below the last line") << 8 << 500 << Position(11);
}

void ViewStateTest::pointsGoToTheNearestBoundary() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(Position, expected);
    Editor e("abcdef\nghi\n", 10, 40);
    e.view.setFirstColumn(2);
    QCOMPARE(e.view.positionAtPoint(x, y), expected);
}

void ViewStateTest::caretBoxFollowsTheMode() {
    Editor e("abc\ndef\n", 10, 40);
    e.core.setSelection(5, 5);
    QCOMPARE(e.view.caretBox(), (ViewState::Box{1 * kCellWidth, 1 * kCellHeight, 1, kCellHeight}));
    e.core.setOverwriteMode(true);
    QCOMPARE(e.view.caretBox(),
             (ViewState::Box{1 * kCellWidth, 1 * kCellHeight, kCellWidth, kCellHeight}));
    // A shape asked for whatever the mode: a bar where a drop would go in, elsewhere too.
    QCOMPARE(e.view.caretBox(2, false), (ViewState::Box{2 * kCellWidth, 0, 1, kCellHeight}));
    e.core.setOverwriteMode(false);
    QCOMPARE(e.view.caretBox(2, true),
             (ViewState::Box{2 * kCellWidth, 0, kCellWidth, kCellHeight}));
    // Off screen: above the top, or scrolled out sideways.
    Editor tall(numberedLines(100), 10, 40);
    tall.view.scrollRows(20);
    QVERIFY(tall.view.caretBox(0).empty());
    QVERIFY(!tall.view.caretBox(tall.view.top()).empty());
}

void ViewStateTest::verticalBarIsProportionalToTheTop() {
    const std::string bytes = numberedLines(1000);
    Editor e(bytes, 10, 40);
    const Position maxTop = e.view.maxTop();
    ViewState::Bars bars = e.view.scrollBars();
    QCOMPARE(bars.vertical.range, int(maxTop));
    QCOMPARE(bars.vertical.value, 0);
    // The page is the bytes on screen.
    QCOMPARE(bars.vertical.page, int(startOfLine(bytes, 10)));
    e.view.setTop(startOfLine(bytes, 500));
    bars = e.view.scrollBars();
    QCOMPARE(bars.vertical.value, int(startOfLine(bytes, 500)));
    // A value takes the view to the row holding that offset, and back to the same value.
    for (int value : {0, 1, 37, bars.vertical.range / 2, bars.vertical.range}) {
        const Position top = e.view.topForBarValue(value);
        e.view.setTop(top);
        QVERIFY(std::abs(e.view.barValueForTop(e.view.top()) - value) < 12);
    }
    // A document within one screen has nothing to scroll.
    Editor small(numberedLines(3), 10, 40);
    QCOMPARE(small.view.scrollBars().vertical.range, 0);
}

void ViewStateTest::horizontalBarReachesTheWidestRowAndTheCaret() {
    Editor e("short\n" + std::string(100, 'x') + "\nend", 10, 40);
    ViewState::Bars bars = e.view.scrollBars();
    QVERIFY(bars.horizontalShown);
    QCOMPARE(bars.horizontal.range, 100 + 1 - 40);
    QCOMPARE(bars.horizontal.page, 40);
    e.view.setFirstColumn(30);
    QCOMPARE(e.view.scrollBars().horizontal.value, 30);
    // Nothing wider than the window: no bar; with wrap on never one.
    Editor narrow("abc\ndef", 10, 40);
    QVERIFY(!narrow.view.scrollBars().horizontalShown);
    e.view.setWrap(true);
    QVERIFY(!e.view.scrollBars().horizontalShown);
    QCOMPARE(e.view.scrollBars().horizontal.range, 0);
}

void ViewStateTest::draggingPastAnEdgeScrollsTowardsThePointer_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rows");
    QTest::addColumn<Column>("columns");
    // A window of 10 rows by 40 columns standing on line 50, column 20.
    QTest::newRow("just below") << 100 << 160 << 1 << Column(0);
    QTest::newRow("far below") << 100 << 160 + 3 * 16 << 4 << Column(0);
    QTest::newRow("just above") << 100 << -1 << -1 << Column(0);
    QTest::newRow("left") << -1 << 50 << 0 << Column(-1);
    QTest::newRow("far right and below") << 320 + 2 * 8 << 170 << 1 << Column(3);
    QTest::newRow("inside") << 100 << 50 << 0 << Column(0);
}

void ViewStateTest::draggingPastAnEdgeScrollsTowardsThePointer() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, rows);
    QFETCH(Column, columns);
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += std::string(100, 'x') + "\n";
    Editor e(bytes, 10, 40);
    e.view.setTop(50 * 101);
    e.view.setFirstColumn(20);
    e.view.scrollTowards(x, y);
    QCOMPARE(e.view.top(), Position(50 + rows) * 101);
    QCOMPARE(e.view.firstColumn(), 20 + columns);
}

QTEST_APPLESS_MAIN(ViewStateTest)
#include "viewstate_test.moc"
