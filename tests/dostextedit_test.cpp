// The editor control on the offscreen platform: keys, mouse, clipboard, undo grouping,
// signals, painting through the glyph table, font sizes, word wrap, scrolling and printing.
#include "clipboardtext.h"
#include "document.h"
#include "dosface.h"
#include "dosglyphs.h"
#include "dostextedit.h"
#include "scrivoraerror.h"
#include "vgafont.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Each byte value 0 to 255 appears once, in order, so the byte with value i sits at index i.
// Callers use it to push every byte through glyph mapping, clipboard and file round trips.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(char(i));
    return s;
}

// A QKeySequence holds up to four combinations, and each is sent as one click with its own
// modifiers. So "Shift+Right, Shift+Right" gives two shifted presses, and an empty sequence sends
// nothing.
void typeKeys(QWidget* w, const QKeySequence& keys) {
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(w, keys[i].key(), keys[i].keyboardModifiers());
}

// Only a press is sent, with Key_unknown and the text attached, so the editor has to act on the
// text alone, as it would for a character from a keyboard layout or an input method. No release
// follows, and none is needed for these checks.
void typeText(QWidget* w, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// The wait is capped at 60 seconds. A timeout or a nonzero exit code gives an empty string, which
// the caller's regex match or page-count comparison then fails on, with the output shown.
QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The centre of the cell at (column, row) of the editor's grid.
QPoint cellCentre(const DosTextEdit& e, int column, int row) {
    // The coordinates are relative to the viewport and ignore scrolling, so column 0 is the first
    // column on screen. With 8×16 cells, column 3 on row 1 gives (28, 24).
    const QSize c = e.cellSize();
    return {column * c.width() + c.width() / 2, row * c.height() + c.height() / 2};
}

} // namespace

// Qt Test calls init before each private slot and cleanup after it, so every test case, and every
// data row, gets a freshly shown editor.
class DosTextEditTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void navigationKeys_data();
    void navigationKeys();
    void editingKeys_data();
    void editingKeys();
    void pageKeysMoveViewAndCaret();
    void keysMoveOverWrappedRows();
    void editCommandKeys();

    void mouseClickUsesTheCellGrid_data();
    void mouseClickUsesTheCellGrid();
    void mouseShiftClickDragAndDoubleClick();
    void dragPastTheEdgeScrolls();

    void copyGivesGlyphText();
    void pasteMapsTextBack_data();
    void pasteMapsTextBack();
    void privateFormatRoundTripsAllBytes();
    void pasteWithoutTextDoesNothing();
    void clipboardContentFormats_data();
    void clipboardContentFormats();
    void clipboardKeepsItsSnapshot_data();
    void clipboardKeepsItsSnapshot();

    void undoGrouping();
    void clearIsUndoableAndLoadStartsFresh();
    void loadAndSave();

    void signalsOnEveryChange_data();
    void signalsOnEveryChange();

    void paintsBytesThroughTheGlyphTable();
    void vgaFaceDrawsThePsfBitmaps_data();
    void vgaFaceDrawsThePsfBitmaps();
    void vgaArtJoinsWithoutGaps();
    void boxDrawingFillsCells();
    void extremeFontSizes_data();
    void extremeFontSizes();

    void incrementalRepaintMatchesFullPaint_data();
    void incrementalRepaintMatchesFullPaint();
    void wordWrapKeepsCaretLineInView();
    void scrollingByBarAndWheel();
    void horizontalScrolling_data();
    void horizontalScrolling();
    void horizontalBarCoversTheWidestRow();
    void dragPastTheSideEdges_data();
    void dragPastTheSideEdges();
    void caretKeptInViewSideways_data();
    void caretKeptInViewSideways();

    void printsAllPages();
    void printFailureIsReported();

private:
    // Held through a unique_ptr so that one test can destroy the editor partway through and check
    // that the clipboard outlives it. After that, cleanup's reset has nothing left to destroy.
    std::unique_ptr<DosTextEdit> edit;
};

void DosTextEditTest::init() {
    edit = std::make_unique<DosTextEdit>();
    // A fixed size keeps the counts that later tests derive from the viewport stable, such as rows
    // = viewport height / cell height for paging and scrolling, and fewer than 80 visible columns
    // in horizontalBarCoversTheWidestRow.
    edit->resize(480, 320);
    edit->show();
    // Grabs, window captures and key clicks need a window that is really on screen, so each test
    // waits for exposure before it starts.
    QVERIFY(QTest::qWaitForWindowExposed(edit.get()));
    // Focus is needed so that QTest key clicks reach the editor. The painting tests drop it again
    // with clearFocus, so that no caret lands in their pictures.
    edit->activateWindow();
    edit->setFocus();
}

void DosTextEditTest::cleanup() {
    edit.reset();
}

// --- Keys

void DosTextEditTest::navigationKeys_data() {
    // Positions are byte offsets into the document. The anchor and the caret are given separately,
    // so a row can start with a selection that runs either forwards or backwards.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<qint64>("expectedAnchor");
    QTest::addColumn<qint64>("expectedCaret");

    // Offsets in "ab\r\ncd": a 0, b 1, CR 2, LF 3, c 4, d 5, end 6. Offset 3, between CR and LF,
    // is never a caret stop, so Right from 2 goes straight to 4.
    const QByteArray crlf("ab\r\ncd");
    QTest::newRow("right") << QByteArray("abc") << 0ll << 0ll << QKeySequence("Right") << 1ll
                           << 1ll;
    QTest::newRow("right at the end stays")
        << QByteArray("abc") << 3ll << 3ll << QKeySequence("Right") << 3ll << 3ll;
    QTest::newRow("right crosses CR LF at once")
        << crlf << 2ll << 2ll << QKeySequence("Right") << 4ll << 4ll;
    QTest::newRow("left crosses CR LF at once")
        << crlf << 4ll << 4ll << QKeySequence("Left") << 2ll << 2ll;
    QTest::newRow("shift right twice selects")
        << QByteArray("abc") << 0ll << 0ll << QKeySequence("Shift+Right, Shift+Right") << 0ll
        << 2ll;
    QTest::newRow("shift left over CR LF")
        << crlf << 4ll << 4ll << QKeySequence("Shift+Left") << 4ll << 2ll;
    // The selection runs over 1 to 4 with the caret at 1. A plain Right collapses it to its larger
    // end, 4, instead of stepping on from the caret to 2. Left does the mirror image.
    QTest::newRow("right closes a selection at its end")
        << QByteArray("abcdef") << 4ll << 1ll << QKeySequence("Right") << 4ll << 4ll;
    QTest::newRow("left closes a selection at its start")
        << QByteArray("abcdef") << 1ll << 4ll << QKeySequence("Left") << 1ll << 1ll;
    // From offset 5, inside "cd", End goes to 6, which is both the line end and the document end.
    // Home goes to 4, the start of "cd".
    QTest::newRow("end of line") << crlf << 5ll << 5ll << QKeySequence("End") << 6ll << 6ll;
    QTest::newRow("home of line") << crlf << 5ll << 5ll << QKeySequence("Home") << 4ll << 4ll;
    QTest::newRow("shift end selects to the line end")
        << crlf << 0ll << 0ll << QKeySequence("Shift+End") << 0ll << 2ll;
    QTest::newRow("ctrl end") << crlf << 0ll << 0ll << QKeySequence("Ctrl+End") << 6ll << 6ll;
    QTest::newRow("ctrl home") << crlf << 5ll << 5ll << QKeySequence("Ctrl+Home") << 0ll << 0ll;
    QTest::newRow("ctrl shift end")
        << crlf << 1ll << 1ll << QKeySequence("Ctrl+Shift+End") << 1ll << 6ll;
    // The lines start at 0, 8 and 12. Starting at column 4, the first Down lands on "xy" with the
    // column clamped to 2 (offset 10). The second Down uses the remembered column 4 again, giving
    // 12 + 4 = 16.
    QTest::newRow("down keeps the column through a short line")
        << QByteArray("abcdef\r\nxy\r\nabcdef") << 4ll << 4ll << QKeySequence("Down, Down") << 16ll
        << 16ll;
    QTest::newRow("down then up returns") << QByteArray("abcdef\r\nxy\r\nabcdef") << 4ll << 4ll
                                          << QKeySequence("Down, Up") << 4ll << 4ll;
    QTest::newRow("up on the first line stays")
        << QByteArray("abc\ndef") << 2ll << 2ll << QKeySequence("Up") << 2ll << 2ll;
    // The second line starts at 11, and its TAB covers columns 0 to 7. Column 5 is nearer the
    // TAB's far edge (8) than its start (0), so the caret goes after the TAB, to offset 12.
    QTest::newRow("down across a TAB goes to the nearest boundary")
        << QByteArray("abcdefghij\n\tx") << 5ll << 5ll << QKeySequence("Down") << 12ll << 12ll;
    QTest::newRow("shift down selects")
        << QByteArray("abc\ndef") << 1ll << 1ll << QKeySequence("Shift+Down") << 1ll << 5ll;
    // From 0 the word "foo" and both following blanks are passed over, stopping at the start of
    // "bar" (5).
    QTest::newRow("ctrl right over a word and its blanks")
        << QByteArray("foo  bar") << 0ll << 0ll << QKeySequence("Ctrl+Right") << 5ll << 5ll;
    // Two presses reach only 5, the start of "bar", and not its end at 8. The first press
    // therefore stops at the line end before the CR, and the second one crosses the break.
    QTest::newRow("ctrl right stops at the line end")
        << QByteArray("foo\r\nbar") << 0ll << 0ll << QKeySequence("Ctrl+Right, Ctrl+Right") << 5ll
        << 5ll;
    QTest::newRow("ctrl left to the word start")
        << QByteArray("foo bar") << 6ll << 6ll << QKeySequence("Ctrl+Left") << 4ll << 4ll;
    // The blanks sit at 3, 4 and 5, and "bar" starts at 6. Ctrl+Left from 6 skips the blanks and
    // "foo" in one jump, landing on 0.
    QTest::newRow("ctrl left over blanks")
        << QByteArray("foo   bar") << 6ll << 6ll << QKeySequence("Ctrl+Left") << 0ll << 0ll;
    QTest::newRow("ctrl left crosses one line break")
        << QByteArray("foo\r\nbar") << 5ll << 5ll << QKeySequence("Ctrl+Left") << 3ll << 3ll;
    QTest::newRow("ctrl shift right selects a word")
        << QByteArray("foo bar") << 0ll << 0ll << QKeySequence("Ctrl+Shift+Right") << 0ll << 4ll;
    // From 1 the run ".," forms one word and the caret stops at 3, before "b". So punctuation is
    // neither skipped along with letters nor split into one stop per character.
    QTest::newRow("punctuation is its own word")
        << QByteArray("a.,b") << 1ll << 1ll << QKeySequence("Ctrl+Right") << 3ll << 3ll;
}

void DosTextEditTest::navigationKeys() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, anchor);
    QFETCH(qint64, caret);
    QFETCH(QKeySequence, keys);
    QFETCH(qint64, expectedAnchor);
    QFETCH(qint64, expectedCaret);
    // setBytes comes before setSelection, so the starting positions always refer to the new text.
    edit->setBytes(bytes.toStdString());
    edit->setSelection(anchor, caret);
    typeKeys(edit.get(), keys);
    QCOMPARE(edit->anchorPosition(), expectedAnchor);
    QCOMPARE(edit->caretPosition(), expectedCaret);
    // Navigation must leave the bytes untouched, a CR LF split included.
    QCOMPARE(edit->bytes(), bytes.toStdString()); // moving never edits
}

void DosTextEditTest::editingKeys_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<qint64>("caret");
    // Each row either presses keys or, when its key sequence is empty, sends text through
    // typeText.
    QTest::addColumn<QKeySequence>("keys"); // empty: type `text` instead
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("expectedCaret");

    QTest::newRow("backspace") << QByteArray("abc") << 2ll << 2ll << QKeySequence("Backspace")
                               << QString() << QByteArray("ac") << 1ll;
    QTest::newRow("backspace at the start")
        << QByteArray("abc") << 0ll << 0ll << QKeySequence("Backspace") << QString()
        << QByteArray("abc") << 0ll;
    // The caret is at 3, after the LF. Backspace removes CR and LF together, giving "ab" with the
    // caret at 1.
    QTest::newRow("backspace takes a whole CR LF")
        << QByteArray("a\r\nb") << 3ll << 3ll << QKeySequence("Backspace") << QString()
        << QByteArray("ab") << 1ll;
    QTest::newRow("backspace takes a lone CR")
        << QByteArray("a\rb") << 2ll << 2ll << QKeySequence("Backspace") << QString()
        << QByteArray("ab") << 1ll;
    QTest::newRow("delete takes a whole CR LF")
        << QByteArray("a\r\nb") << 1ll << 1ll << QKeySequence("Del") << QString()
        << QByteArray("ab") << 1ll;
    QTest::newRow("delete at the end") << QByteArray("ab") << 2ll << 2ll << QKeySequence("Del")
                                       << QString() << QByteArray("ab") << 2ll;
    QTest::newRow("delete a selection") << QByteArray("abcdef") << 4ll << 1ll << QKeySequence("Del")
                                        << QString() << QByteArray("aef") << 1ll;
    QTest::newRow("backspace a selection")
        << QByteArray("abcdef") << 1ll << 4ll << QKeySequence("Backspace") << QString()
        << QByteArray("aef") << 1ll;
    // Enter inserts the document's own line break. In the CR LF document it adds two bytes, so the
    // caret goes from 1 to 3. In the LF and CR documents it adds one byte, so the caret ends at 2.
    QTest::newRow("enter in a CR LF document")
        << QByteArray("ab\r\nc") << 1ll << 1ll << QKeySequence("Return") << QString()
        << QByteArray("a\r\nb\r\nc") << 3ll;
    QTest::newRow("enter in an LF document")
        << QByteArray("ab\nc") << 1ll << 1ll << QKeySequence("Return") << QString()
        << QByteArray("a\nb\nc") << 2ll;
    QTest::newRow("enter in a CR document")
        << QByteArray("ab\rc") << 1ll << 1ll << QKeySequence("Enter") << QString()
        << QByteArray("a\rb\rc") << 2ll;
    QTest::newRow("tab inserts a TAB byte") << QByteArray("ab") << 1ll << 1ll << QKeySequence("Tab")
                                            << QString() << QByteArray("a\tb") << 2ll;
    QTest::newRow("typed ascii") << QByteArray("ac") << 1ll << 1ll << QKeySequence() << QString("b")
                                 << QByteArray("abc") << 2ll;
    // Typed characters are mapped back through the glyph table to bytes. Here é becomes the single
    // byte 0x82, and the caret moves one byte.
    QTest::newRow("typed e acute is 0x82") << QByteArray() << 0ll << 0ll << QKeySequence()
                                           << QString::fromUtf8("é") << QByteArray("\x82") << 1ll;
    QTest::newRow("typed glyphs of control bytes and box lines")
        << QByteArray() << 0ll << 0ll << QKeySequence() << QString::fromUtf8("☺═Ω")
        << QByteArray("\x01\xCD\xEA") << 3ll;
    // A character with no glyph is dropped outright and the caret stays put. Pasting, by contrast,
    // turns such characters into '?'.
    QTest::newRow("a character without glyph is not typed")
        << QByteArray("ab") << 1ll << 1ll << QKeySequence() << QString::fromUtf8("€")
        << QByteArray("ab") << 1ll;
    QTest::newRow("only the characters with glyphs go in")
        << QByteArray() << 0ll << 0ll << QKeySequence() << QString::fromUtf8("a€b")
        << QByteArray("ab") << 2ll;
    QTest::newRow("typing replaces the selection")
        << QByteArray("abcd") << 1ll << 3ll << QKeySequence() << QString("X") << QByteArray("aXd")
        << 2ll;
    // The caret at 1 sits between 'a' and the CR, so the typed byte goes before the whole CR LF.
    QTest::newRow("typing between text and a CR LF")
        << QByteArray("a\r\nb") << 1ll << 1ll << QKeySequence() << QString("z")
        << QByteArray("az\r\nb") << 2ll;
}

void DosTextEditTest::editingKeys() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, anchor);
    QFETCH(qint64, caret);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, expectedCaret);
    edit->setBytes(bytes.toStdString());
    edit->setSelection(anchor, caret);
    // An empty key sequence chooses typed text.
    if (keys.isEmpty())
        typeText(edit.get(), text);
    else
        typeKeys(edit.get(), keys);
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), expected);
    QCOMPARE(edit->caretPosition(), expectedCaret);
    // Every editing key and typed text ends with an empty selection.
    QCOMPARE(edit->selectionLength(), 0);
}

void DosTextEditTest::pageKeysMoveViewAndCaret() {
    // 200 lines of "line NNNN\r\n", 11 bytes each, far more than fit on screen, so paging really
    // moves the view.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(1000 + i) + "\r\n";
    edit->setBytes(text);
    edit->setSelection(3, 3);
    const int rows = edit->viewport()->height() / edit->cellSize().height();
    QTest::keyClick(edit.get(), Qt::Key_PageDown);
    const Line line = edit->document().lineOf(edit->caretPosition());
    // PageDown moves rows - 1 lines, so the old bottom line becomes the new top one. It keeps the
    // caret's column and puts the same line at the top of the view.
    QCOMPARE(line, Line(rows - 1));
    QCOMPARE(edit->caretPosition() - edit->document().lineStart(line), 3); // same column
    QCOMPARE(edit->topPosition(), edit->document().lineStart(Line(rows - 1)));
    QTest::keyClick(edit.get(), Qt::Key_PageUp);
    QCOMPARE(edit->caretPosition(), 3);
    QCOMPARE(edit->topPosition(), 0);
    // Shift+PageDown keeps the anchor at 3 and extends the selection by a page.
    QTest::keyClick(edit.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(edit->anchorPosition(), 3);
    QVERIFY(edit->selectionLength() > 0);
}

void DosTextEditTest::keysMoveOverWrappedRows() {
    // One logical line of 6-byte words: each row holds whole words and ends after a blank.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "w" + std::to_string(1000 + i) + " ";
    edit->setBytes(text + "\r\nnext");
    edit->setWordWrap(true);
    edit->setSelection(2, 2);
    QTest::keyClick(edit.get(), Qt::Key_End);
    const Position rowEnd = edit->caretPosition(); // before the row's last blank
    // An offset below 2400 shows that End stopped at a wrapped row's end and not at the line's
    // end. Since rowEnd % 6 == 5, the caret sits before the blank that ends the row.
    QVERIFY(rowEnd > 0 && rowEnd < 2400);
    QCOMPARE(rowEnd % 6, 5);
    QCOMPARE(text[std::size_t(rowEnd)], ' ');
    // Right from the row's end passes its blank to the next row's first byte. That offset is a
    // multiple of 6, the start of a word.
    QTest::keyClick(edit.get(), Qt::Key_Right);
    const Position row2 = rowEnd + 1;
    QCOMPARE(edit->caretPosition(), row2);
    QTest::keyClick(edit.get(), Qt::Key_End);
    QTest::keyClick(edit.get(), Qt::Key_Home);
    QCOMPARE(edit->caretPosition(), row2); // the row's start, not the line's
    edit->setSelection(2, 2);
    // Down from column 2 of the first row lands on column 2 of the second row (row2 + 2), and Up
    // comes back to 2. So Up and Down step over rows, not logical lines.
    QTest::keyClick(edit.get(), Qt::Key_Down);
    QCOMPARE(edit->caretPosition(), row2 + 2);
    QTest::keyClick(edit.get(), Qt::Key_Up);
    QCOMPARE(edit->caretPosition(), 2);
    // Ctrl+End puts the caret on "next". Up then reaches the long line's last wrapped row, and
    // Home gives that row's start, which is again a word start and so a multiple of 6.
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit.get(), Qt::Key_Up);
    QTest::keyClick(edit.get(), Qt::Key_Home);
    const Position lastRow = edit->caretPosition(); // the last row of the long line
    QVERIFY(lastRow > 2000 && lastRow < 2400);
    QCOMPARE(lastRow % 6, 0);
}

void DosTextEditTest::editCommandKeys() {
    // The window's menu shortcuts see these keys first; when they do reach the editor, it
    // acts on them.
    edit->setBytes("abc");
    // Ctrl+A selects all three bytes. Ctrl+X then empties the document and leaves "abc" on the
    // clipboard, and the Ctrl+V at the end pastes that back.
    QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(edit->selectionLength(), 3);
    QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(edit->bytes(), "");
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->bytes(), "abc");
    QTest::keyClick(edit.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(edit->bytes(), "");
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    // Undo, then Ctrl+Shift+Z redoes the cut again, so Ctrl+Shift+Z works as a second redo
    // shortcut next to Ctrl+Y.
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(edit->bytes(), "");
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->bytes(), "abc");
}

// --- Mouse

void DosTextEditTest::mouseClickUsesTheCellGrid_data() {
    QTest::addColumn<QPoint>("cell"); // column, row
    // A dx of -1 lands in the left half of the cell and gives the offset before its byte. A dx of
    // +2 lands in the right half and gives the offset after it.
    QTest::addColumn<int>("dx");      // offset from the cell's centre, in pixels
    QTest::addColumn<qint64>("caret");
    // "ab\tcd\r\nxyz\r\n\xDB\xDB": a, b and TAB at 0, 1, 2 (TAB over columns 2 to 7), c at
    // 3 (column 8); x at 7; the blocks at 12 and 13.
    QTest::newRow("left half of a") << QPoint(0, 0) << -1 << 0ll;
    QTest::newRow("right half of b") << QPoint(1, 0) << 2 << 2ll;
    // The TAB at offset 2 covers columns 2 to 7. Column 3 is nearer its start, so the click gives
    // 2. Column 6 is nearer its end, so it gives 3.
    QTest::newRow("left part of the TAB") << QPoint(3, 0) << 0 << 2ll;
    QTest::newRow("right part of the TAB") << QPoint(6, 0) << 0 << 3ll;
    QTest::newRow("c after the TAB") << QPoint(8, 0) << -1 << 3ll;
    // Column 30 is past the end of "ab\tcd", so the caret goes to that line's end, 5, before the
    // CR.
    QTest::newRow("past the line end") << QPoint(30, 0) << 0 << 5ll;
    // The second line starts at 7 with 'x'. The right half of column 1 ('y', at 8) gives 9.
    QTest::newRow("second row") << QPoint(1, 1) << 2 << 9ll;
    QTest::newRow("third row, after the first block") << QPoint(0, 2) << 2 << 13ll;
    // A click below the last line goes to the end of the document, 14.
    QTest::newRow("below the text") << QPoint(1, 10) << 2 << 14ll;
}

void DosTextEditTest::mouseClickUsesTheCellGrid() {
    QFETCH(QPoint, cell);
    QFETCH(int, dx);
    QFETCH(qint64, caret);
    edit->setBytes("ab\tcd\r\nxyz\r\n\xDB\xDB");
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {},
                      cellCentre(*edit, cell.x(), cell.y()) + QPoint(dx, 0));
    QCOMPARE(edit->caretPosition(), caret);
    QCOMPARE(edit->selectionLength(), 0);
}

void DosTextEditTest::mouseShiftClickDragAndDoubleClick() {
    // The second line starts at 19, after "hello brave world" (17 bytes) and CR LF.
    edit->setBytes("hello brave world\r\nsecond line");
    QWidget* vp = edit->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(*edit, 2, 0));
    // A shift-click keeps the anchor from the first click (2) and moves the caret to row 1, column
    // 3, which is 19 + 3.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, cellCentre(*edit, 3, 1));
    QCOMPARE(edit->anchorPosition(), 2);
    QCOMPARE(edit->caretPosition(), 19 + 3);

    QTest::mousePress(vp, Qt::LeftButton, {}, cellCentre(*edit, 0, 1) - QPoint(3, 0));
    // The move event is built by hand so that it carries the held left button in its buttons()
    // state, which is what makes the editor extend the selection.
    QMouseEvent move(QEvent::MouseMove, QPointF(cellCentre(*edit, 4, 0)) - QPointF(3, 0),
                     vp->mapToGlobal(QPointF(cellCentre(*edit, 4, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, cellCentre(*edit, 4, 0) - QPoint(3, 0));
    // The drag starts at the left half of row 1, column 0 (19) and ends at the left half of row 0,
    // column 4 (4). That gives a backwards selection: anchor 19, caret 4.
    QCOMPARE(edit->anchorPosition(), 19);
    QCOMPARE(edit->caretPosition(), 4);

    // Column 8 lies inside "brave" (offsets 6 to 10), so the double click selects that whole word.
    QTest::mouseDClick(vp, Qt::LeftButton, {}, cellCentre(*edit, 8, 0));
    QCOMPARE(edit->selectionStart(), 6);
    QCOMPARE(edit->selectionLength(), 5); // "brave"

    // The context menu belongs to the owner.
    QCOMPARE(edit->contextMenuPolicy(), Qt::CustomContextMenu);
    // With the CustomContextMenu policy, a context-menu event on the viewport must emit
    // customContextMenuRequested exactly once, so the owner can show its own menu.
    QSignalSpy menu(edit.get(), &QWidget::customContextMenuRequested);
    QContextMenuEvent cm(QContextMenuEvent::Mouse, QPoint(5, 5), vp->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(vp, &cm);
    QCOMPARE(menu.count(), 1);
}

void DosTextEditTest::dragPastTheEdgeScrolls() {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    edit->setBytes(text);
    QWidget* vp = edit->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, cellCentre(*edit, 2, 1));
    // The point lies three rows below the viewport's bottom edge. The button is held there with no
    // further moves, so any scrolling that follows must come from the editor itself, over time.
    const QPoint below(20, vp->height() + 3 * edit->cellSize().height());
    QMouseEvent move(QEvent::MouseMove, QPointF(below), vp->mapToGlobal(QPointF(below)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    const Position anchor = edit->document().lineStart(Line(1)) + 2;
    QTRY_VERIFY(edit->topPosition() > edit->document().lineStart(Line(20)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, below);
    const Position top = edit->topPosition();
    QCOMPARE(edit->anchorPosition(), anchor);
    QVERIFY(edit->caretPosition() > top); // the selection follows the view down
    // The 200 ms wait after the release checks that the automatic scrolling has stopped: the top
    // position must stay where it was at the release.
    QTest::qWait(200);
    QCOMPARE(edit->topPosition(), top); // and stops with the button
}

// --- Clipboard

void DosTextEditTest::copyGivesGlyphText() {
    // The literal is split so that 'F' is not read as one more hex digit of "\x00". The length 16
    // is given explicitly because of the embedded NUL.
    edit->setBytes(std::string("A\x82\tB\r\nC\nD\rE\x00"
                               "F\xFF\x01\xC9",
                               16));
    edit->selectAll();
    edit->copy();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    // The text form makes every line break a plain "\n", NUL a blank, 0xFF a no-break space, and
    // the other bytes their glyphs. The editor's own MIME type keeps the 16 bytes unchanged.
    QCOMPARE(mime->text(), QString::fromUtf8("Aé\tB\nC\nD\nE F\u00A0☺╔"));
    QCOMPARE(mime->data(DosTextEdit::clipboardMimeType()), QByteArray("A\x82\tB\r\nC\nD\rE\x00"
                                                                      "F\xFF\x01\xC9",
                                                                      16));

    // Only the selection is copied; cut removes it.
    edit->setSelection(1, 3);
    edit->cut();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("é\t"));
    QCOMPARE(edit->bytes(), std::string("AB\r\nC\nD\rE\x00"
                                        "F\xFF\x01\xC9",
                                        14));
}

void DosTextEditTest::pasteMapsTextBack_data() {
    QTest::addColumn<QByteArray>("bytes"); // the document; its first break sets the convention
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("glyphs to bytes")
        << QByteArray("") << QString::fromUtf8("é☺═░ ü") << QByteArray("\x82\x01\xCD\xB0 \x81");
    // An empty document has no break of its own to copy, and pasted breaks become CR LF.
    QTest::newRow("every break style to CR LF")
        << QByteArray("") << QString("a\r\nb\nc\rd") << QByteArray("a\r\nb\r\nc\r\nd");
    QTest::newRow("every break style to LF")
        << QByteArray("x\n") << QString("a\r\nb\nc\rd") << QByteArray("x\na\nb\nc\nd");
    QTest::newRow("every break style to CR")
        << QByteArray("x\r") << QString("a\r\nb\n") << QByteArray("x\ra\rb\r");
    QTest::newRow("TAB stays a TAB") << QByteArray("") << QString("a\tb") << QByteArray("a\tb");
    // €, U+0001 and the emoji each become one '?', giving 4 bytes for 4 characters, so the
    // surrogate pair counts once. U+0001 is not the ☺ glyph, so it has no byte of its own.
    QTest::newRow("no glyph becomes ?")
        << QByteArray("") << QString::fromUtf8("€x\u0001😀") << QByteArray("?x??");
    QTest::newRow("no-break space is 0xFF")
        << QByteArray("") << QString::fromUtf8("\u00A0") << QByteArray("\xFF");
}

void DosTextEditTest::pasteMapsTextBack() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, expected);
    edit->setBytes(bytes.toStdString());
    // With the caret at the end, the paste appends, and the caret must end up after the last
    // pasted byte.
    edit->setSelection(bytes.size(), bytes.size());
    QGuiApplication::clipboard()->setText(clipboard);
    edit->paste();
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), expected);
    QCOMPARE(edit->caretPosition(), expected.size());
}

void DosTextEditTest::privateFormatRoundTripsAllBytes() {
    // 514 bytes: all byte values twice, joined by one CR LF.
    const std::string all = allBytes() + "\r\n" + allBytes();
    edit->setBytes(all);
    edit->selectAll();
    edit->copy();
    // Another editor (another Scrivora window) pastes the bytes exactly, replacing its
    // selection.
    DosTextEdit other;
    other.setBytes("[xyz]");
    other.setSelection(1, 4);
    other.paste();
    // The pasted bytes replace the selected "xyz" between the brackets, including NUL, CR, LF and
    // 0xFF, all unchanged.
    QCOMPARE(other.bytes(), "[" + all + "]");
    // The text form alone maps every glyph back to its byte, but NUL (a blank) and the
    // lone CR and LF (line breaks in the document's own convention).
    const QString text = QGuiApplication::clipboard()->text();
    // Setting the text again leaves the clipboard with the text form only, so this paste must go
    // through the glyph mapping.
    QGuiApplication::clipboard()->setText(text);
    other.setBytes("");
    other.paste();
    std::string viaText;
    // The lone LF (byte 10) and the lone CR (byte 13) of each copy each become CR LF, the
    // convention of the emptied document.
    for (char c : allBytes())
        viaText += c == '\0'                ? std::string(" ")
                   : c == '\r' || c == '\n' ? "\r\n"
                                            : std::string(1, c);
    QCOMPARE(other.bytes(), viaText + "\r\n" + viaText);
}

void DosTextEditTest::pasteWithoutTextDoesNothing() {
    edit->setBytes("abc");
    edit->setSelection(0, 2);
    // Three clipboards with no usable text follow: an empty one, an image alone, and an empty
    // string. None of them may change the bytes or the selection, and none may emit textChanged.
    QGuiApplication::clipboard()->clear();
    QSignalSpy changed(edit.get(), &DosTextEdit::textChanged);
    edit->paste();
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // QClipboard takes ownership of the QMimeData passed to setMimeData, so the new'd object is
    // not deleted here.
    QGuiApplication::clipboard()->setMimeData(image);
    edit->paste();
    QGuiApplication::clipboard()->setText(QString());
    edit->paste();
    QCOMPARE(edit->bytes(), "abc");
    QCOMPARE(edit->selectionLength(), 2);
    QCOMPARE(changed.count(), 0);
}

// What Copy puts on the clipboard offers the same formats, with the same data in each, as a
// QMimeData given the text and the raw bytes outright (or the text alone, as Delete gives an
// earlier copy back). The document is made of `parts`, the first loaded and each other one
// added at the end, so that the snapshot is cut into runs where the parts meet.
void DosTextEditTest::clipboardContentFormats_data() {
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QString>("text");
    const QByteArray a(40, 'a');
    const QByteArray b(40, 'b');
    // Every byte as its character: each glyph through the text and through UTF-8.
    QString everyGlyph;
    for (int i = 0; i < 256; ++i)
        everyGlyph += i == '\r' || i == '\n' ? QChar(u'\n')
                      : i == '\t'            ? QChar(u'\t')
                                  : QChar(char16_t(dosglyphs::toUnicode(std::uint8_t(i))));
    const std::string all = allBytes();
    // clang-format off
    QTest::newRow("ASCII") << QByteArrayList{"Hello, world"} << "Hello, world";
    QTest::newRow("CR LF, LF, lone CR")
        << QByteArrayList{"one\r\ntwo\nthree\rfour\r\r\n\n"} << "one\ntwo\nthree\nfour\n\n\n";
    QTest::newRow("high bytes")
        << QByteArrayList{"\x80\xB0\xC9\xCD\xFE\xFF"} << QString::fromUtf8("Ç░╔═■\u00A0");
    QTest::newRow("NUL and control bytes")
        << QByteArrayList{QByteArray("a\0b\x01\t", 5)} << QString::fromUtf8("a b☺\t");
    QTest::newRow("empty") << QByteArrayList{} << "";
    // The CR ends the loaded run and the LF starts the appended one. They must still form a single
    // "\n" in the text.
    QTest::newRow("CR LF split between runs")
        << QByteArrayList{a + "\r", "\n" + b} << QString(a) + "\n" + QString(b);
    // A CR at the end of a run, with no LF after it, is a lone break of its own, and it appears in
    // the text as "\n".
    QTest::newRow("lone CR ending a run")
        << QByteArrayList{a + "\r", b + "\r"} << QString(a) + "\n" + QString(b) + "\n";
    QTest::newRow("every byte") << QByteArrayList{QByteArray(all.data(), 256)} << everyGlyph;
    // clang-format on
}

void DosTextEditTest::clipboardContentFormats() {
    using clipboardtext::ClipboardContent;
    QFETCH(QByteArrayList, parts);
    QFETCH(QString, text);
    Document doc;
    QByteArray bytes;
    for (const QByteArray& part : parts) {
        // The first part becomes the document's loaded buffer, and every later part is inserted at
        // the end. Each append starts a new run in the snapshot, so the runs line up with the
        // parts.
        if (bytes.isEmpty()) {
            auto loaded = std::make_unique<char[]>(std::size_t(part.size()));
            std::copy(part.begin(), part.end(), loaded.get());
            doc = Document(std::move(loaded), part.size());
        } else {
            doc.insert(doc.length(), std::string_view(part.constData(), std::size_t(part.size())));
        }
        bytes += part;
    }
    const ByteSnapshot snap = doc.snapshot(0, doc.length());
    // The "empty" row has no parts, so the snapshot must have no runs at all.
    QCOMPARE(snap.runs().size(), std::size_t(parts.size())); // the runs meant, or none

    const QString raw = DosTextEdit::clipboardMimeType();
    // Both formats are compared with a plain QMimeData filled with the same text, UTF-8 bytes and,
    // for TextAndBytes only, the raw bytes. TextOnly must not offer the raw format at all.
    for (const auto formats :
         {ClipboardContent::Formats::TextAndBytes, ClipboardContent::Formats::TextOnly}) {
        const ClipboardContent content(snap, formats);
        QMimeData reference;
        reference.setText(text);
        reference.setData(QString::fromLatin1(clipboardtext::kUtf8TextType), text.toUtf8());
        if (formats == ClipboardContent::Formats::TextAndBytes)
            reference.setData(raw, bytes);
        QCOMPARE(content.formats(), reference.formats());
        QCOMPARE(content.hasText(), reference.hasText());
        QCOMPARE(content.text(), text);
        // text/html is asked for too, so that formats the reference lacks are checked as missing.
        for (const QString& format :
             {QStringLiteral("text/plain"), raw, QStringLiteral("text/plain;charset=utf-8"),
              QStringLiteral("text/html")}) {
            QCOMPARE(content.hasFormat(format), reference.hasFormat(format));
            QCOMPARE(content.data(format), reference.data(format));
        }
    }

    // Read a piece at a time, as another program takes a large copy: the same text and bytes,
    // whatever the pieces' size, a CR LF cut between two pieces included.
    using clipboardtext::SnapshotReader;
    // Piece sizes from 1 to 4096 cut the stream at every kind of boundary, CR LF pairs included.
    // The result must not depend on where the cuts fall.
    for (const qsizetype piece : {1, 2, 3, 7, 4096}) {
        for (const auto form : {SnapshotReader::Form::Utf8Text, SnapshotReader::Form::RawBytes}) {
            SnapshotReader reader(snap, form);
            QByteArray read;
            // The step cap keeps the loop finite even if the reader never reports atEnd.
            for (int steps = 0; !reader.atEnd() && steps <= bytes.size(); ++steps)
                read += reader.read(piece);
            QVERIFY(reader.atEnd());
            QCOMPARE(read, form == SnapshotReader::Form::Utf8Text ? text.toUtf8() : bytes);
            // A read after the end returns nothing.
            QVERIFY(reader.read(piece).isEmpty());
        }
    }
}

// The clipboard keeps what was copied, byte for byte, whatever becomes of the document it
// came from; and pasting it gives those bytes exactly, in one editor or another.
void DosTextEditTest::clipboardKeepsItsSnapshot_data() {
    QTest::addColumn<QString>("after");
    // The typed bytes go in the middle of the loaded text, so a copy across them is made of a
    // loaded run, a typed run and another loaded run.
    QTest::addColumn<bool>("typedInside"); // typed bytes cut the copy into several runs
    for (const bool typed : {false, true}) {
        const char* runs = typed ? ", several runs" : ", one run";
        // Six ways of changing the document, or of taking the editor away, after the copy. Each
        // runs once with a single-run copy and once with a three-run copy.
        for (const char* after : {"typed over", "typed over and undone", "all deleted",
                                  "other bytes set", "a file loaded", "editor destroyed"})
            QTest::newRow(qPrintable(QString(after) + runs)) << QString(after) << typed;
    }
}

void DosTextEditTest::clipboardKeepsItsSnapshot() {
    QFETCH(QString, after);
    QFETCH(bool, typedInside);
    const std::string all = allBytes();
    // Four copies of every byte value: 1024 bytes.
    edit->setBytes(all + all + all + all);
    if (typedInside) {
        edit->setSelection(500, 500);
        // 40 characters typed at 500 insert 40 bytes of 0xB1 there, so the document grows to 1064
        // bytes.
        typeText(edit.get(), QString(40, QChar(u'\u2592'))); // byte 0xB1
    }
    const std::string before = edit->bytes();
    // The copy leaves out 8 bytes at each end, so it starts inside the first run and ends inside
    // the last one.
    const Position length = Position(before.size()) - 16;
    edit->setSelection(8, 8 + length);
    edit->copy();
    const auto* content = qobject_cast<const clipboardtext::ClipboardContent*>(
        QGuiApplication::clipboard()->mimeData());
    QVERIFY(content);
    // The content must share the document's storage, so that the later changes really test a
    // snapshot that outlives its source and not a detached copy.
    QVERIFY(content->bytes().sharesStorage()); // else this tests a copy
    // The three runs are the loaded bytes before the typed ones, the typed bytes, and the loaded
    // bytes after them.
    QCOMPARE(content->bytes().runs().size(), std::size_t(typedInside ? 3 : 1));
    const QByteArray copied(before.data() + 8, qsizetype(length));
    const QString text = QGuiApplication::clipboard()->text();

    QTemporaryDir dir;
    if (after.startsWith("typed over")) {
        typeText(edit.get(), "Q");
        if (after.endsWith("undone"))
            edit->undo();
    } else if (after == "all deleted") {
        edit->selectAll();
        QTest::keyClick(edit.get(), Qt::Key_Delete);
        QCOMPARE(edit->bytes(), std::string());
    } else if (after == "other bytes set") {
        edit->setBytes(std::string(2000, 'x'));
    } else if (after == "a file loaded") {
        QFile f(dir.filePath("other.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(3000, 'y')) == 3000);
        f.close();
        edit->loadFile(f.fileName());
    } else {
        // Destroys the editor. The paste back into it below is then skipped.
        edit.reset();
    }

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(mime->data(DosTextEdit::clipboardMimeType()), copied);
    QCOMPARE(mime->text(), text);
    DosTextEdit other;
    other.setBytes("[xyz]");
    other.setSelection(1, 4);
    other.paste();
    QCOMPARE(QByteArray::fromStdString(other.bytes()), "[" + copied + "]");
    // Pasting over a whole selection must replace the editor's text with exactly the copied bytes.
    if (edit) { // and back into the editor it came from, over its selection
        edit->selectAll();
        edit->paste();
        QCOMPARE(QByteArray::fromStdString(edit->bytes()), copied);
    }
}

// --- Undo

void DosTextEditTest::undoGrouping() {
    edit->setBytes("");
    // keyClicks types "abc" as one run of typing. The Left key ends that run, so "XY" starts a
    // second undo step.
    QTest::keyClicks(edit.get(), "abc");
    QTest::keyClick(edit.get(), Qt::Key_Left);
    QTest::keyClicks(edit.get(), "XY");
    QCOMPARE(edit->bytes(), "abXYc");
    edit->undo(); // the run after the caret moved
    QCOMPARE(edit->bytes(), "abc");
    edit->undo(); // the first run, whole
    QCOMPARE(edit->bytes(), "");
    // After both runs are undone, nothing is left to undo, so setBytes does not leave an undo step
    // of its own.
    QVERIFY(!edit->document().canUndo());
    edit->redo();
    QCOMPARE(edit->bytes(), "abc");
    // Redo puts the caret after the redone text.
    QCOMPARE(edit->caretPosition(), 3);

    // Replacing a selection (typing or pasting) is one step.
    edit->setBytes("hello world");
    edit->setSelection(0, 5);
    // Typing over "hello" removes the selection and inserts "J" in one undo step, and pasting over
    // "world" does the same.
    typeText(edit.get(), "J");
    QCOMPARE(edit->bytes(), "J world");
    edit->undo();
    QCOMPARE(edit->bytes(), "hello world");
    QGuiApplication::clipboard()->setText("bye");
    edit->setSelection(6, 11);
    edit->paste();
    QCOMPARE(edit->bytes(), "hello bye");
    edit->undo();
    QCOMPARE(edit->bytes(), "hello world");

    // A mouse click also ends a run.
    edit->setBytes("");
    QTest::keyClicks(edit.get(), "ab");
    // The click lands past the end of "ab" and leaves the caret where it was, yet "c" still
    // becomes its own step: one undo removes only "c".
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, cellCentre(*edit, 5, 0));
    QTest::keyClicks(edit.get(), "c");
    edit->undo();
    QCOMPARE(edit->bytes(), "ab");
}

void DosTextEditTest::clearIsUndoableAndLoadStartsFresh() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("from file\r\n");
    }
    edit->setBytes("typed");
    QTest::keyClicks(edit.get(), "more");
    // Loading replaces the text and clears the undo history, including the typed "more".
    edit->loadFile(path);
    QCOMPARE(edit->bytes(), "from file\r\n");
    QVERIFY(!edit->document().canUndo());
    // clear() can be undone, and undoing it brings back the loaded text.
    edit->clear();
    QCOMPARE(edit->bytes(), "");
    edit->undo();
    QCOMPARE(edit->bytes(), "from file\r\n");
}

void DosTextEditTest::loadAndSave() {
    QTemporaryDir dir;
    const std::string all = allBytes();
    edit->setBytes(all);
    const QString path = dir.filePath("all.bin");
    // Saving writes the bytes exactly as they are, all 256 values included.
    edit->saveFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray::fromStdString(all));

    // A failed load throws and leaves the text and its undo history alone.
    edit->setBytes("keep");
    // setBytes leaves the caret at 0, so the "!" goes in front, giving "!keep" and an undo step.
    QTest::keyClicks(edit.get(), "!");
    // A missing file and a directory both throw the editor's error type. The text and its undo
    // step survive both failures.
    QVERIFY_THROWS_EXCEPTION(ScrivoraError, edit->loadFile(dir.filePath("missing")));
    QVERIFY_THROWS_EXCEPTION(ScrivoraError, edit->loadFile(dir.path()));
    QCOMPARE(edit->bytes(), "!keep");
    QVERIFY(edit->document().canUndo());
    // A target in a folder that does not exist throws as well.
    QVERIFY_THROWS_EXCEPTION(ScrivoraError, edit->saveFile(dir.filePath("no/such/dir/x")));
}

// --- Signals

void DosTextEditTest::signalsOnEveryChange_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("changes");
    // Every action in the first group must change the bytes and emit textChanged. The second group
    // must do neither. Both groups must emit selectionChanged.
    for (const char* a : {"type", "backspace", "enter", "undo", "redo", "cut", "paste", "clear",
                          "setBytes", "load", "imeCommit"})
        QTest::newRow(a) << QString(a) << true;
    for (const char* a : {"arrow", "click", "selectAll", "setSelection"})
        QTest::newRow(a) << QString(a) << false;
}

void DosTextEditTest::signalsOnEveryChange() {
    QFETCH(QString, action);
    QFETCH(bool, changes);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("loaded");
    }
    // Typing "X" at 3 gives "oneX two" and an undo step. For "redo" that step is undone first, so
    // that redo has something to redo.
    edit->setBytes("one two");
    edit->setSelection(3, 3);
    QTest::keyClicks(edit.get(), "X");
    if (action == "redo")
        edit->undo();
    // Selecting 0 to 3 makes typing, Backspace, cut and paste replace a selection, so each of them
    // changes the bytes.
    edit->setSelection(0, 3);
    // The clipboard holds "clip", so the paste row has text to insert.
    QGuiApplication::clipboard()->setText("clip");

    QSignalSpy text(edit.get(), &DosTextEdit::textChanged);
    QSignalSpy selection(edit.get(), &DosTextEdit::selectionChanged);
    const std::string before = edit->bytes();
    if (action == "type")
        QTest::keyClicks(edit.get(), "z");
    else if (action == "backspace")
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
    else if (action == "enter")
        QTest::keyClick(edit.get(), Qt::Key_Return);
    else if (action == "undo")
        edit->undo();
    else if (action == "redo")
        edit->redo();
    else if (action == "cut")
        edit->cut();
    else if (action == "paste")
        edit->paste();
    else if (action == "clear")
        edit->clear();
    else if (action == "setBytes")
        edit->setBytes("new");
    else if (action == "load")
        edit->loadFile(path);
    else if (action == "imeCommit") {
        // An input-method commit with no preedit has to insert its text just as typing does, and
        // must emit textChanged.
        QInputMethodEvent ime;
        ime.setCommitString(QString::fromUtf8("ü"));
        QApplication::sendEvent(edit.get(), &ime);
    } else if (action == "arrow")
        QTest::keyClick(edit.get(), Qt::Key_Right);
    else if (action == "click")
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, cellCentre(*edit, 6, 0));
    else if (action == "selectAll")
        edit->selectAll();
    else if (action == "setSelection")
        edit->setSelection(1, 2);

    QCOMPARE(edit->bytes() != before, changes);
    QCOMPARE(text.count() > 0, changes);
    // Every action, moves included, must emit selectionChanged at least once.
    QVERIFY(selection.count() > 0);
}

// --- Painting

void DosTextEditTest::paintsBytesThroughTheGlyphTable() {
    // dosface::choose is given the current pixel size. When it chooses the bitmap face, this test
    // is skipped, since it compares against outline text drawn by QPainter.
    if (dosface::choose(edit->textFont().pixelSize()).bitmap)
        QSKIP("drawn from the VGA font here: vgaFaceDrawsThePsfBitmaps checks that road");
    // Bytes whose glyphs differ from their Latin-1 reading; NUL and 0xFF are blanks.
    const std::string bytes = std::string("\x01\x82\x9B\xE0\xEA\xF4 AZ\x15\x00\xFF!", 13);
    // One character for each byte: NUL and 0xFF become blanks, so the two spaces here stand for
    // them.
    const QString glyphs = QString::fromUtf8("☺é¢αΩ⌠ AZ§  !");
    edit->clearFocus(); // no caret in the picture
    edit->setBytes(bytes);
    const QImage shot = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Draws each character clipped to its own cell and centred across its width, with the baseline
    // at the font's ascent. The reference then follows the editor's grid and not the font's
    // natural spacing.
    auto reference = [&](const QString& chars) {
        QImage img(shot.size(), QImage::Format_RGB32);
        img.setDevicePixelRatio(shot.devicePixelRatio());
        img.fill(edit->palette().color(QPalette::Base));
        QPainter p(&img);
        p.setFont(edit->textFont());
        p.setPen(edit->palette().color(QPalette::Text));
        const QFontMetrics fm(edit->textFont());
        const QSize cell = edit->cellSize();
        for (int i = 0; i < chars.size(); ++i) {
            // Each glyph stays inside its cell, as on the editor's grid.
            p.setClipRect(QRect(QPoint(i * cell.width(), 0), cell));
            const int dx = (cell.width() - fm.horizontalAdvance(chars.at(i))) / 2;
            p.drawText(QPoint(i * cell.width() + dx, fm.ascent()), QString(chars.at(i)));
        }
        return img;
    };
    // Returns the largest difference of any colour channel at any pixel against the editor's grab,
    // so a single wrong glyph shows up even if the rest matches.
    auto difference = [&](const QImage& a) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = shot.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        return worst;
    };
    // Same picture as the glyphs drawn directly (small blending differences allowed)...
    QVERIFY2(difference(reference(glyphs)) <= 8, "the bytes are not drawn as their glyphs");
    // ...and clearly not the bytes read as Latin-1.
    QString latin1;
    for (char c : bytes)
        latin1 += QChar(char16_t(std::uint8_t(c)));
    // Reading the bytes as Latin-1 must give a clearly different picture. Without this, the first
    // check could pass on a blank or identical rendering.
    QVERIFY(difference(reference(latin1)) > 100);
}

void DosTextEditTest::vgaFaceDrawsThePsfBitmaps_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("scale");
    QTest::newRow("10 pt, 1x") << 10 << 1; // 13 pixels
    QTest::newRow("24 pt, 2x") << 24 << 2; // 32 pixels
    QTest::newRow("30 pt, 3x") << 30 << 3; // 40 pixels: 2.5 rounds up
}

void DosTextEditTest::vgaFaceDrawsThePsfBitmaps() {
    QFETCH(int, points);
    QFETCH(int, scale);
    // Only meaningful where the bitmap face is chosen for 13-pixel text.
    if (!dosface::choose(13).bitmap)
        QSKIP("the outline face is drawn here");
    const vgafont::Bitmaps font = vgafont::bitmaps();
    // Without a valid bitmap font, the failure names the expected font path.
    QVERIFY2(font.valid(), vgafont::kPath);
    // Every byte, 16 to a row; TAB and the line breaks (which are not drawn as glyphs) are
    // replaced by NUL, which must stay blank like 0xFF.
    std::string bytes;
    // The 256 bytes are laid out 16 to a row, with CR LF after every 16th except the last. Byte b
    // therefore sits at index b + (b / 16) × 2; byte 17, for example, is at index 19.
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(b == '\t' || b == '\n' || b == '\r' ? '\0' : char(b));
        if (b % 16 == 15 && b != 255)
            bytes += "\r\n";
    }
    // The editor is made large enough to show the 16 × 16 cells of 8 × scale by 16 × scale pixels,
    // with 50 pixels to spare on each axis.
    edit->resize(50 + 16 * 8 * scale, 50 + 16 * 16 * scale);
    edit->clearFocus();
    edit->setFontPointSize(points);
    QCOMPARE(edit->fontPointSize(), points);
    // The cell must be an exact multiple of the 8 × 16 bitmap, so that the font pixels are scaled
    // by a whole factor.
    QCOMPARE(edit->cellSize(), QSize(8 * scale, 16 * scale));
    edit->setBytes(bytes);
    const QImage shot = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With scale 2 on a screen at device pixel ratio 1, each font pixel covers a 2 × 2 block of
    // device pixels.
    const int block = scale * int(shot.devicePixelRatio()); // device pixels per font pixel
    const QRgb ink = edit->palette().color(QPalette::Text).rgb();
    const QRgb paper = edit->palette().color(QPalette::Base).rgb();
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t shown = std::uint8_t(bytes[std::size_t(b + b / 16 * 2)]);
        const bool blank = shown == 0x00 || shown == 0xFF;
        const QPoint cell((b % 16) * 8 * block, (b / 16) * 16 * block);
        for (int y = 0; y < 16 * block; ++y)
            for (int x = 0; x < 8 * block; ++x) {
                const bool lit = !blank && font.lit(shown, x / block, y / block);
                // Every device pixel must be exactly the ink or the paper colour. Any smoothing or
                // offset of the bitmap fails here, and the message names the byte and the pixel.
                if (shot.pixel(cell + QPoint(x, y)) != (lit ? ink : paper))
                    QFAIL(qPrintable(QString("byte 0x%1: wrong device pixel %2,%3 of its cell")
                                         .arg(shown, 2, 16, QLatin1Char('0'))
                                         .arg(x)
                                         .arg(y)));
            }
    }
}

void DosTextEditTest::vgaArtJoinsWithoutGaps() {
    if (!dosface::choose(13).bitmap)
        QSKIP("the outline face is drawn here");
    // Two rows of two of each shade, two full blocks, ─ and ┼: each pair must tile as one
    // picture, across the cells and across the rows.
    edit->clearFocus();
    // Cells 0 to 5 hold the three shades in pairs, cells 6 and 7 the full blocks, and cells 8 and
    // 9 the line characters. The same row is shown twice.
    const std::string row = "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xC4\xC5";
    edit->setBytes(row + "\r\n" + row);
    const QImage shot = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int block = int(shot.devicePixelRatio());
    const QSize c = edit->cellSize() * block;
    const QRgb ink = edit->palette().color(QPalette::Text).rgb();
    auto inked = [&](int x, int y) { return shot.pixel(x, y) == ink; };
    // A shade is a dot pattern that repeats with its cell: the two rows and the two columns of
    // it show the same dots at the same places, with no blank seam between them.
    for (int shade = 0; shade < 3; ++shade)
        for (int y = 0; y < 2 * c.height(); ++y)
            for (int x = 0; x < 2 * c.width(); ++x) {
                // Each pixel of a shade's 2 × 2 cell block must match the corresponding pixel of
                // its top-left cell. A seam or an offset at a cell edge breaks that match.
                const int x0 = 2 * shade * c.width();
                QVERIFY2(inked(x0 + x, y) == inked(x0 + x % c.width(), y % c.height()),
                         "a shade does not repeat from cell to cell");
            }
    // ░ ▒ ▓ darken in that order, and none is a flat fill.
    int dots[4] = {};
    // Counts the inked pixels of one cell for each shade and for the full block, in cell order 0,
    // 2, 4 and 6.
    for (int shade = 0; shade < 4; ++shade)
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                dots[shade] += inked(2 * shade * c.width() + x, y);
    QVERIFY(0 < dots[0] && dots[0] < dots[1] && dots[1] < dots[2] && dots[2] < dots[3]);
    // The full block must ink every pixel of its cell.
    QCOMPARE(dots[3], c.width() * c.height());
    for (int y = 0; y < 2 * c.height(); ++y)
        for (int x = 6 * c.width(); x < 8 * c.width(); ++x)
            QVERIFY2(inked(x, y), "gap in the full blocks");
    // ─┼ on both rows: a horizontal line through both cells; ┼'s vertical line through both rows.
    bool horizontal = false;
    // Some pixel row of row 0 must be inked all the way across the ─ and ┼ cells.
    for (int y = 0; y < c.height() && !horizontal; ++y) {
        horizontal = true;
        for (int x = 8 * c.width(); x < 10 * c.width(); ++x)
            horizontal = horizontal && inked(x, y);
    }
    QVERIFY2(horizontal, "gap in a horizontal line");
    bool vertical = false;
    // Some pixel column of the ┼ cell must be inked from the top of row 0 to the bottom of row 1.
    for (int x = 9 * c.width(); x < 10 * c.width() && !vertical; ++x) {
        vertical = true;
        for (int y = 0; y < 2 * c.height(); ++y)
            vertical = vertical && inked(x, y);
    }
    QVERIFY2(vertical, "gap in a vertical line");
}

void DosTextEditTest::boxDrawingFillsCells() {
    // ─── on row 0, █ at row 1, ║ over rows 2 and 3: lines must join across cells.
    edit->clearFocus();
    edit->setBytes("\xC4\xC4\xC4\r\n\xDB\r\n\xBA\r\n\xBA");
    const QImage shot = edit->viewport()->grab().toImage();
    // In device pixels: on a HiDPI screen the geometry is drawn at full resolution.
    const QSize c = edit->cellSize() * shot.devicePixelRatio();
    const QColor ink = edit->palette().color(QPalette::Text);
    auto inked = [&](int x, int y) { return QColor(shot.pixel(x, y)) == ink; };
    // The line's height is found from its first inked pixel in column 0. That same pixel row must
    // then be inked across all three ─ cells.
    int lineRow = -1;
    for (int y = 0; y < c.height() && lineRow < 0; ++y)
        if (inked(0, y))
            lineRow = y;
    QVERIFY(lineRow >= 0);
    for (int x = 0; x < 3 * c.width(); ++x)
        QVERIFY2(inked(x, lineRow), "gap in a horizontal line");
    for (int y = c.height(); y < 2 * c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            QVERIFY2(inked(x, y), "full block does not fill its cell");
    // Passes as soon as one pixel column of the first cell is inked through both ║ rows. Failing
    // that for every column ends in QFAIL.
    for (int x = 0; x < c.width(); ++x) {
        bool column = true;
        for (int y = 2 * c.height(); y < 4 * c.height(); ++y)
            column = column && inked(x, y);
        if (column)
            return; // a vertical line runs through both cells without a gap
    }
    QFAIL("no unbroken vertical line through the double-line cells");
}

void DosTextEditTest::extremeFontSizes_data() {
    QTest::addColumn<int>("points");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -12;
    // Huge values and the int limits check that the size arithmetic stays usable at the extremes.
    QTest::newRow("huge") << 100000;
    QTest::newRow("largest int") << INT_MAX;
    QTest::newRow("smallest int") << INT_MIN;
}

void DosTextEditTest::extremeFontSizes() {
    QFETCH(int, points);
    // The defaults are checked before any change: 10 points, 13 pixels, the "Dos Chars" family,
    // neither bold nor italic.
    QCOMPARE(edit->fontPointSize(), 10); // the design's 13 pixels at 96 dpi
    QCOMPARE(edit->textFont().pixelSize(), 13);
    QCOMPARE(edit->textFont().family(), QString("Dos Chars"));
    QVERIFY(!edit->textFont().bold() && !edit->textFont().italic());
    edit->setBytes("\xC9\xCD\xBB text \xB0\xB1\xB2\r\nline two\r\n");
    edit->setWordWrap(true);
    edit->setFontPointSize(points);
    // fontPointSize returns the value exactly as it was set. Painting, typing, wrapping and
    // printing must still work, with a cell of at least 1 × 1 pixel.
    QCOMPARE(edit->fontPointSize(), points); // kept as set
    QVERIFY(!edit->viewport()->grab().isNull());
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit.get(), "ok");
    edit->setWordWrap(false);
    QVERIFY(!edit->viewport()->grab().isNull());
    QVERIFY(edit->cellSize().width() >= 1 && edit->cellSize().height() >= 1);
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("p.pdf"));
    edit->print(&printer);
    QVERIFY(QFileInfo(dir.filePath("p.pdf")).size() > 0);
    // Back to a normal size: 12 points gives 16 pixels (12 × 96 / 72), so an extreme value leaves
    // nothing behind.
    edit->setFontPointSize(12);
    QCOMPARE(edit->fontPointSize(), 12);
    QCOMPARE(edit->textFont().pixelSize(), 16);
}

// --- View

void DosTextEditTest::incrementalRepaintMatchesFullPaint_data() {
    QTest::addColumn<bool>("wrap");
    QTest::newRow("wrap off") << false;
    QTest::newRow("wrap on") << true;
}

void DosTextEditTest::incrementalRepaintMatchesFullPaint() {
    // After each change only part of the view is repainted; what is on screen then must be
    // what a full paint gives.
    QFETCH(bool, wrap);
    const int flash = QApplication::cursorFlashTime();
    // A flash time of 0 keeps the caret steady, so the screen capture and the fresh grab cannot
    // differ by the blink phase.
    QApplication::setCursorFlashTime(0); // a steady caret
    edit->setWordWrap(wrap);
    std::string text;
    // Rows of varying length, 0 to 27 extra 'x', so that with wrap on some lines take more rows
    // than others and edits shift the rows below them.
    for (int i = 0; i < 40; ++i)
        text += "row " + std::to_string(i) + " some words to wrap around the edge of the view " +
                std::string(std::size_t(i % 4) * 9, 'x') + "\r\n";
    edit->setBytes(text);
    edit->setSelection(20, 20);
    QApplication::processEvents();
    // The window is captured from the screen to get what the incremental repaints actually left
    // there. That is cut down to the viewport, with the rectangle scaled to device pixels.
    auto onScreen = [&] {
        const QPixmap window = edit->screen()->grabWindow(edit->window()->winId());
        const QRect vr(edit->viewport()->mapTo(edit->window(), QPoint(0, 0)),
                       edit->viewport()->size());
        return window
            .copy(QRect(vr.topLeft() * window.devicePixelRatio(),
                        vr.size() * window.devicePixelRatio()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The viewport's grab paints it afresh in full, which is the picture the screen must match.
    auto fullPaint = [&] {
        return edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const std::function<void()> steps[] = {
        [&] { QTest::keyClicks(edit.get(), "typed"); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Backspace); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Right); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Down); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_End, Qt::ShiftModifier); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Down, Qt::ShiftModifier); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Up, Qt::ShiftModifier); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Left); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Return); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Backspace); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Home); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Backspace); }, // joins two lines
        [&] { QTest::keyClicks(edit.get(), std::string(30, 'w').c_str()); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_Delete); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_PageDown); },
        [&] { edit->setSelection(300, 200); },
        [&] { QTest::keyClicks(edit.get(), "z"); },
        [&] { edit->undo(); },
        [&] { QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier); },
    };
    int step = 0;
    for (const auto& s : steps) {
        s();
        QApplication::processEvents();
        // The failure message names the step by its index in the list.
        QVERIFY2(onScreen() == fullPaint(), qPrintable(QString("after step %1").arg(step)));
        ++step;
    }
    QApplication::setCursorFlashTime(flash);
}

void DosTextEditTest::wordWrapKeepsCaretLineInView() {
    // By default wrap is off and the horizontal bar is shown only when it is needed.
    QVERIFY(!edit->wordWrap());
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + std::string(std::size_t(i % 5) * 40, 'x') + " " +
                std::string(std::size_t(i % 3) * 30, 'y') + "\r\n";
    edit->setBytes(text);
    const Position caret = edit->document().lineStart(Line(250)) + 3;
    const int rows = edit->viewport()->height() / edit->cellSize().height();
    // Clicks column 0 of each visible row and checks which line the caret lands on. The clicks
    // move the caret, which is why the caret is set again before each toggle below.
    auto caretLineVisible = [&] {
        // Count visual rows between the top and the caret's line by asking the editor where
        // a click on each row lands.
        for (int row = 0; row < rows; ++row) {
            QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, cellCentre(*edit, 0, row));
            if (edit->document().lineOf(edit->caretPosition()) == Line(250))
                return true;
        }
        return false;
    };
    edit->setSelection(caret, caret);
    QVERIFY(caretLineVisible());
    edit->setSelection(caret, caret);
    edit->setWordWrap(true);
    QVERIFY(edit->wordWrap());
    // Wrapping turns the horizontal bar off for good.
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit->bytes(), text); // wrapping never changes the text
    QVERIFY(caretLineVisible());
    edit->setSelection(caret, caret);
    edit->setWordWrap(false);
    QVERIFY(caretLineVisible());
    QCOMPARE(edit->bytes(), text);
}

void DosTextEditTest::scrollingByBarAndWheel() {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "row " + std::to_string(100000 + i) + "\n"; // 11 bytes a line
    edit->setBytes(text);
    const int rows = edit->viewport()->height() / edit->cellSize().height();
    QScrollBar* bar = edit->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The last line sits on the last full row.
    QCOMPARE(edit->topPosition(), edit->document().lineStart(Line(1000 - rows + 1)));
    // One single step moves the view up by exactly one line.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(edit->topPosition(), edit->document().lineStart(Line(1000 - rows)));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(edit->topPosition(), 0);
    // The bar is proportional to the byte offset: the middle value shows the middle line.
    bar->setValue(bar->maximum() / 2);
    const Line middle = edit->document().lineOf(edit->topPosition());
    // All lines have the same length, so the middle bar value falls within one line of the middle
    // of the top's range. The top is then snapped to that line's start.
    QVERIFY(std::abs(middle - Line((1000 - rows + 1) / 2)) <= 1);
    QCOMPARE(edit->topPosition(), edit->document().lineStart(middle));

    bar->setValue(0);
    // A wheel angle of -120 is one notch towards the end, and it must scroll by
    // QApplication::wheelScrollLines() lines.
    QWheelEvent wheel(QPointF(10, 10), edit->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit->viewport(), &wheel);
    QCOMPARE(edit->topPosition(),
             edit->document().lineStart(Line(QApplication::wheelScrollLines())));

    // Ctrl+End brings the end into view; Ctrl+Home the start.
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End must show the end with the same top as the bar's maximum; Ctrl+Home returns to the
    // top.
    QCOMPARE(edit->topPosition(), edit->document().lineStart(Line(1000 - rows + 1)));
    QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(edit->topPosition(), 0);
}

// --- Horizontal scrolling

namespace {

// The three ways the view can be scrolled sideways: moving the bar, turning the vertical wheel
// with Shift held, and using a sideways wheel.
enum class Sideways { Bar, ShiftWheel, SidewaysWheel };

// Lines 0 and 2 are 200 columns wide ("0123456789" repeated), line 1 is "short".
std::string wideText() {
    // The first line covers offsets 0 to 199, CR LF is at 200 and 201, and "short" starts at 202.
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide.push_back(char('0' + i % 10));
    return wide + "\r\nshort\r\n" + wide;
}

} // namespace

void DosTextEditTest::horizontalScrolling_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("amount"); // the bar's value, or the wheel's angle in 1/8 degree
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("firstColumn");
    const int bar = int(Sideways::Bar), shift = int(Sideways::ShiftWheel),
              sideways = int(Sideways::SidewaysWheel);
    QTest::newRow("bar") << bar << 30 << false << 30;
    // One notch (-120) moves 3 columns and two notches move 6. A turn back at column 0 stays at 0.
    // With wrap on, neither wheel moves sideways at all.
    QTest::newRow("shift wheel, one notch on") << shift << -120 << false << 3;
    QTest::newRow("shift wheel, two notches on") << shift << -240 << false << 6;
    QTest::newRow("shift wheel back stops at the start") << shift << 120 << false << 0;
    QTest::newRow("sideways wheel on") << sideways << -240 << false << 6;
    QTest::newRow("sideways wheel back stops at the start") << sideways << 120 << false << 0;
    QTest::newRow("shift wheel with wrap on") << shift << -120 << true << 0;
    QTest::newRow("sideways wheel with wrap on") << sideways << -240 << true << 0;
}

void DosTextEditTest::horizontalScrolling() {
    QFETCH(int, way);
    QFETCH(int, amount);
    QFETCH(bool, wrap);
    QFETCH(int, firstColumn);
    edit->setBytes(wideText());
    edit->setWordWrap(wrap);
    QWidget* vp = edit->viewport();
    QScrollBar* hbar = edit->horizontalScrollBar();
    if (Sideways(way) == Sideways::Bar) {
        hbar->setValue(amount);
    } else {
        const bool shift = Sideways(way) == Sideways::ShiftWheel;
        QWheelEvent wheel(QPointF(10, 10), vp->mapToGlobal(QPointF(10, 10)), QPoint(),
                          shift ? QPoint(0, amount) : QPoint(amount, 0), Qt::NoButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &wheel);
    }
    QCOMPARE(edit->topPosition(), 0); // nothing scrolls up or down
    if (!wrap)
        QCOMPARE(hbar->value(), firstColumn);
    // The first cell on screen shows that column: a click on its left half lands before it.
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(*edit, 0, 0) - QPoint(1, 0));
    QCOMPARE(edit->caretPosition(), firstColumn);
    // Scrolling down and up again leaves the column alone.
    edit->setBytes(wideText() + std::string(100, '\n'));
    edit->setWordWrap(wrap);
    if (!wrap)
        hbar->setValue(firstColumn);
    edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(edit->topPosition(), 0);
    QCOMPARE(hbar->value(), wrap ? 0 : firstColumn);
}

void DosTextEditTest::horizontalBarCoversTheWidestRow() {
    // Rows of 50, 120 and 80 columns, the middle one with a TAB (8 columns).
    const std::string text = std::string(50, 'a') + "\n" + std::string(96, 'b') + "\t" +
                             std::string(16, 'c') + "\n" + std::string(80, 'd');
    // The middle row starts at offset 51. The TAB starts at column 96, a multiple of 8, so it
    // covers 8 columns. 96 + 1 + 16 = 113 bytes make 120 columns, and the row ends at 164.
    const Position widestEnd = 51 + 113; // 96 + 8 + 16 = 120 columns
    edit->setBytes(text);
    QScrollBar* hbar = edit->horizontalScrollBar();
    // The bars are shown only once the scroll area has laid itself out, so the checks poll until
    // then.
    QTRY_VERIFY(hbar->isVisible()); // shown once the scroll area lays itself out
    QTRY_VERIFY(!edit->verticalScrollBar()->isVisible());
    const int cols = edit->viewport()->width() / edit->cellSize().width();
    QVERIFY(cols < 80);
    QCOMPARE(hbar->minimum(), 0);
    // The range leaves one column after the widest row for the caret. With 60 visible columns the
    // maximum is 61, and columns 61 to 120 are then shown.
    QCOMPARE(hbar->maximum(), 120 + 1 - cols); // room for the caret after the last byte
    QCOMPARE(hbar->pageStep(), cols);
    hbar->setValue(hbar->maximum());
    // The widest row's last byte is the last but one cell on screen.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {},
                      cellCentre(*edit, cols - 2, 1) - QPoint(1, 0));
    QCOMPARE(edit->caretPosition(), widestEnd - 1);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, cellCentre(*edit, cols - 1, 1));
    QCOMPARE(edit->caretPosition(), widestEnd);
    // Clicking into a column that is already visible does not scroll.
    QCOMPARE(hbar->value(), 120 + 1 - cols); // the caret was in view: no move
    // Rows no wider than the view need no bar.
    edit->setBytes("short\nrows");
    // Once no row is wider than the view, the bar's range shrinks to zero.
    QCOMPARE(hbar->maximum(), 0);
}

void DosTextEditTest::dragPastTheSideEdges_data() {
    QTest::addColumn<int>("startColumn"); // the first column when the drag begins
    QTest::addColumn<bool>("right");      // past the right edge, else the left
    QTest::newRow("past the right edge") << 0 << true;
    QTest::newRow("past the left edge") << 100 << false;
}

void DosTextEditTest::dragPastTheSideEdges() {
    QFETCH(int, startColumn);
    QFETCH(bool, right);
    edit->setBytes(wideText());
    QWidget* vp = edit->viewport();
    QScrollBar* hbar = edit->horizontalScrollBar();
    // A start column of 100 leaves room to scroll back towards the left, and the check on the
    // bar's value confirms it was accepted.
    hbar->setValue(startColumn);
    QCOMPARE(hbar->value(), startColumn);
    const int cellWidth = edit->cellSize().width();
    QTest::mousePress(vp, Qt::LeftButton, {}, cellCentre(*edit, 2, 0) - QPoint(1, 0));
    // The press lands left of the centre of visible column 2, so the anchor is two columns past
    // the start column.
    const Position anchor = startColumn + 2;
    QCOMPARE(edit->caretPosition(), anchor);
    // The pointer is held two cells past the right or left edge, on row 0. The view has to keep
    // scrolling on its own while the button stays down.
    const QPoint outside(right ? vp->width() + 2 * cellWidth : -2 * cellWidth,
                         cellCentre(*edit, 0, 0).y());
    QMouseEvent move(QEvent::MouseMove, QPointF(outside), vp->mapToGlobal(QPointF(outside)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // The view scrolls towards the pointer and the selection follows it to the line's end.
    const Position end = right ? 200 : 0;
    QTRY_COMPARE(edit->caretPosition(), end);
    if (right)
        QTRY_VERIFY(hbar->value() > 200 - edit->viewport()->width() / cellWidth);
    else
        QTRY_COMPARE(hbar->value(), 0);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, outside);
    QCOMPARE(edit->anchorPosition(), anchor);
    QCOMPARE(edit->caretPosition(), end);
    const int column = hbar->value();
    // Waiting 200 ms after the release must leave the column unchanged, which shows the automatic
    // scrolling has stopped.
    QTest::qWait(200);
    QCOMPARE(hbar->value(), column); // and it stops with the button
    QCOMPARE(edit->topPosition(), 0);
}

void DosTextEditTest::caretKeptInViewSideways_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QKeySequence>("repeated");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("scrolled");  // the view left column 0 to show the caret
    // roomAfter is compared only when true: after a jump to the right, the view leaves min(8, cols
    // / 4) columns after the caret.
    QTest::addColumn<bool>("roomAfter"); // a jump to the right leaves room after the caret
    const QKeySequence none;
    QTest::newRow("end of a long line") << QKeySequence("End") << none << 0 << "" << true << true;
    QTest::newRow("home again") << QKeySequence("End, Home") << none << 0 << "" << false << false;
    // 100 single Right steps cross the edge one column at a time. The view then just follows the
    // caret, without the extra room a jump gets.
    QTest::newRow("right past the edge")
        << none << QKeySequence("Right") << 100 << "" << true << false;
    QTest::newRow("left back from the end")
        << QKeySequence("End") << QKeySequence("Left") << 150 << "" << true << false;
    // End and then Down land on "short" at column 5, so the view must go back to column 0.
    QTest::newRow("down onto a short line")
        << QKeySequence("End, Down") << none << 0 << "" << false << false;
    // Down and End put the caret at the end of "short". Typing 100 'x' then pushes it past the
    // edge character by character.
    QTest::newRow("typing past the edge") << QKeySequence("Down, End") << none << 0
                                          << QString(100, QLatin1Char('x')) << true << false;
    QTest::newRow("ctrl end") << QKeySequence("Ctrl+End") << none << 0 << "" << true << true;
    QTest::newRow("ctrl end, ctrl home")
        << QKeySequence("Ctrl+End, Ctrl+Home") << none << 0 << "" << false << false;
}

void DosTextEditTest::caretKeptInViewSideways() {
    QFETCH(QKeySequence, keys);
    QFETCH(QKeySequence, repeated);
    QFETCH(int, times);
    QFETCH(QString, typed);
    QFETCH(bool, scrolled);
    QFETCH(bool, roomAfter);
    edit->setBytes(wideText());
    typeKeys(edit.get(), keys);
    for (int i = 0; i < times; ++i)
        typeKeys(edit.get(), repeated);
    for (QChar c : typed)
        typeText(edit.get(), QString(c));
    const int first = edit->horizontalScrollBar()->value();
    QCOMPARE(first > 0, scrolled);
    // The caret is drawn inside the viewport.
    const QRect caret = static_cast<QWidget*>(edit.get())
                            ->inputMethodQuery(Qt::ImCursorRectangle)
                            .toRect()
                            .translated(-edit->viewport()->pos());
    QVERIFY(!caret.isNull());
    const int cellWidth = edit->cellSize().width();
    const int cols = edit->viewport()->width() / cellWidth;
    const int column = caret.left() / cellWidth;
    QVERIFY2(column >= 0 && column < cols, qPrintable(QString::number(column)));
    if (roomAfter)
        QCOMPARE(cols - 1 - column, std::min(8, cols / 4));
}

// --- Printing

void DosTextEditTest::printsAllPages() {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    // The test needs two external tools, one to count the PDF's pages and one to extract its text,
    // and it skips when they are missing.
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("pdftotext and pdfinfo (poppler-utils) are needed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    std::string text;
    const int lines = 150;
    for (int i = 0; i < lines; ++i)
        text += "Line" + std::to_string(1000 + i) + " \x82t\x82\r\n";
    // One line of 403 bytes, far wider than a page, has to be broken across several printed lines.
    text += std::string(400, 'w') + "END\r\n";
    edit->setBytes(text);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    edit->print(&printer);

    const QString info = runTool(pdfinfo, {pdf});
    const QRegularExpression pagesRe("Pages:\\s+(\\d+)");
    const auto m = pagesRe.match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    const int pages = m.captured(1).toInt();

    const QString out = runTool(pdftotext, {"-layout", pdf, "-"});
    // pdftotext ends each page with a form feed. Empty pieces are skipped, so the piece count must
    // equal the page count from pdfinfo.
    const QStringList pageTexts = out.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    // Every line, in order, with its glyphs; all pages but the last are full.
    QStringList printed;
    QList<int> perPage;
    for (const QString& page : pageTexts) {
        int n = 0;
        for (const QString& l : page.split(QLatin1Char('\n'))) {
            // Blank lines from the layout are ignored, so only the printed text rows are counted
            // per page.
            if (l.trimmed().isEmpty())
                continue;
            printed << l.trimmed();
            ++n;
        }
        perPage << n;
    }
    for (int i = 0; i < lines; ++i)
        QCOMPARE(printed.value(i), QString::fromUtf8("Line%1 été").arg(1000 + i));
    // The long line continues on following printed lines, nothing lost.
    const QString rest = printed.mid(lines).join(QString());
    QCOMPARE(rest, QString(400, QLatin1Char('w')) + "END");
    QVERIFY(printed.size() > lines + 1);
    const int rowsPerPage = perPage.first();
    for (int i = 0; i + 1 < perPage.size(); ++i)
        QCOMPARE(perPage[i], rowsPerPage);
    // The page count must be the printed line count divided by the rows per page, rounded up. For
    // example, 160 lines at 50 a page give 4 pages.
    QCOMPARE(pages, (int(printed.size()) + rowsPerPage - 1) / rowsPerPage);
    QVERIFY(pages >= 2);
}

void DosTextEditTest::printFailureIsReported() {
    QTemporaryDir dir;
    edit->setBytes("text");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A folder that does not exist makes QPainter::begin fail. Its warning is expected, and print
    // must turn the failure into the editor's error exception.
    printer.setOutputFileName(dir.filePath("missing/folder/out.pdf"));
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY_THROWS_EXCEPTION(ScrivoraError, edit->print(&printer));
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot. The moc file
// supplies the meta-object code for the Q_OBJECT class.
QTEST_MAIN(DosTextEditTest)
#include "dostextedit_test.moc"
