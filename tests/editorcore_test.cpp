// What a key means to the editor, without a window: caret moves by characters, words, rows
// and pages on the laid-out rows, typing runs and their undo steps, overwrite mode at line
// ends, the Alt+number byte, and what the core tells its front end.
#include "editorcore.h"

#include <QTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// make_unique<char[]> zero-fills the buffer, so the one byte past the copied text is a zero; the
// length handed to Document counts only the copied bytes.
Document documentOf(const std::string& bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return Document(std::move(buffer), Position(bytes.size()));
}

// Records what the core reports, in order.
struct Recorder final : EditorCore::Listener {
    // The name of every callback in the order the core made them, so a test can check that order
    // as well as what was reported.
    std::vector<std::string> events;
    // The Change of each textEdited call, kept whole so a test can read fields such as removed and
    // linesRemoved.
    std::vector<Change> changes;
    // The rows argument of each scrollRows call; paging 6-row screens over eight lines gives {5,
    // 2, -5}.
    std::vector<int> scrolled;

    // The second argument is not needed by any test here and is dropped.
    void textEdited(const Change& change, std::uint64_t) override {
        events.push_back("edited");
        changes.push_back(change);
    }
    void documentReplaced() override { events.push_back("replaced"); }
    void selectionMoved(Position, Position) override { events.push_back("moved"); }
    void revealCaret() override { events.push_back("reveal"); }
    void scrollRows(int rows) override {
        events.push_back("scroll");
        scrolled.push_back(rows);
    }
    void overwriteModeChanged() override { events.push_back("overwrite"); }
};

// Calls that type or delete, by name, so that a table can list them.
void act(EditorCore& core, char what) {
    // One character stands for one call, so a table row lists a whole key sequence as a string;
    // any character not named below types itself as one byte. For example "abLc" types a and b,
    // steps left between them, then types c, giving "acb".
    switch (what) {
    case '<':
        core.deleteBackward();
        break;
    case '>':
        core.deleteForward();
        break;
    case '[':
        core.deleteWordBackward();
        break;
    case ']':
        core.deleteWordForward();
        break;
    case 'u':
        core.undo();
        break;
    case 'r':
        core.redo();
        break;
    case 'L':
        core.move(EditorCore::Motion::PreviousChar, false);
        break;
    case 'R':
        core.move(EditorCore::Motion::NextChar, false);
        break;
    // Toggles rather than sets, so each 'O' flips the mode: "OXOY" types X in overwrite and Y in
    // insert.
    case 'O':
        core.setOverwriteMode(!core.overwriteMode());
        break;
    case 'E':
        core.typeLineBreak();
        break;
    default:
        core.typeBytes(std::string(1, what));
    }
}

} // namespace

Q_DECLARE_METATYPE(EditorCore::Motion)

class EditorCoreTest : public QObject {
    Q_OBJECT
private slots:
    void motion_data();
    void motion();
    void pageMovesTheViewWithTheCaret();
    void keys_data();
    void keys();
    void typeTextLeavesOutWhatHasNoGlyph();
    void altNumber_data();
    void altNumber();
    void clearIsAnEditLikeAnyOther();
    void selectionCalls();
};

// --- Moving the caret

void EditorCoreTest::motion_data() {
    using M = EditorCore::Motion;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    // Motions are stored as ints and cast back to EditorCore::Motion in motion(); ms() builds the
    // list from Motion values.
    QTest::addColumn<QList<int>>("motions"); // EditorCore::Motion values
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");

    auto ms = [](std::initializer_list<M> list) {
        QList<int> out;
        for (M m : list)
            out.push_back(int(m));
        return out;
    };
    // The caret at 2 sits before the CR; one NextChar lands at 4, after the LF, never between the
    // two.
    QTest::newRow("right over CR LF is one step")
        << QByteArray("ab\r\ncd") << 0 << 2 << 2 << ms({M::NextChar}) << false << 4 << 4;
    QTest::newRow("left over CR LF is one step")
        << QByteArray("ab\r\ncd") << 0 << 4 << 4 << ms({M::PreviousChar}) << false << 2 << 2;
    QTest::newRow("right closes a selection at its end")
        << QByteArray("abcdef") << 0 << 4 << 1 << ms({M::NextChar}) << false << 4 << 4;
    QTest::newRow("left closes a selection at its start")
        << QByteArray("abcdef") << 0 << 1 << 4 << ms({M::PreviousChar}) << false << 1 << 1;
    QTest::newRow("shift right grows the selection")
        << QByteArray("abcdef") << 0 << 1 << 4 << ms({M::NextChar}) << true << 1 << 5;
    QTest::newRow("next word") << QByteArray("one two") << 0 << 0 << 0 << ms({M::NextWord}) << false
                               << 4 << 4;
    QTest::newRow("previous word")
        << QByteArray("one two") << 0 << 6 << 6 << ms({M::PreviousWord}) << false << 4 << 4;
    QTest::newRow("row end of a logical line")
        << QByteArray("abc\ndef") << 0 << 1 << 1 << ms({M::RowEnd}) << false << 3 << 3;
    // With a wrap width of 5 the second row starts at 5 (row start from 7 gives 5), while row end
    // from 1 stops at 4, not 5.
    QTest::newRow("row end of a wrapped row stays on it")
        << QByteArray("abcd efgh") << 5 << 1 << 1 << ms({M::RowEnd}) << false << 4 << 4;
    QTest::newRow("row start of a wrapped row")
        << QByteArray("abcd efgh") << 5 << 7 << 7 << ms({M::RowStart}) << false << 5 << 5;
    QTest::newRow("selecting to the document's end")
        << QByteArray("ab\ncd") << 0 << 1 << 1 << ms({M::DocumentEnd}) << true << 1 << 5;
    // The caret stays at column 5: the short line "ab" (offsets 7 to 9) clamps it to 9, and the
    // next line, starting at 10, gives it back column 5 at 15.
    QTest::newRow("down keeps the column through a short line")
        << QByteArray("abcdef\nab\nabcdef") << 0 << 5 << 5 << ms({M::NextRow, M::NextRow}) << false
        << 15 << 15;
    QTest::newRow("down on a short line ends at its end")
        << QByteArray("abcdef\nab\nabcdef") << 0 << 5 << 5 << ms({M::NextRow}) << false << 9 << 9;
    QTest::newRow("up from the first row stays")
        << QByteArray("abc\ndef") << 0 << 2 << 2 << ms({M::PreviousRow}) << false << 2 << 2;
    QTest::newRow("down through wrapped rows") << QByteArray("abcd efgh ijkl") << 5 << 1 << 1
                                               << ms({M::NextRow, M::NextRow}) << false << 11 << 11;
    // From offset 1, just after the tab, one row down lands at 11, which is column 8 of the line
    // starting at 3: the tab alone advanced the column to 8.
    QTest::newRow("a tab is one column stop")
        << QByteArray("\tx\nabcdefghij") << 0 << 1 << 1 << ms({M::NextRow}) << false << 11 << 11;
    QTest::newRow("a page is the screen less one row")
        << QByteArray("0\n1\n2\n3\n4\n5\n6\n7") << 0 << 0 << 0 << ms({M::NextPage}) << false << 6
        << 6;
    QTest::newRow("page up stops at the start") << QByteArray("0\n1\n2\n3\n4\n5\n6\n7") << 0 << 4
                                                << 4 << ms({M::PreviousPage}) << true << 4 << 0;
}

// Every motion in the list is applied in turn with the same select flag and a page of 4 rows, then
// only anchor and caret are compared.
void EditorCoreTest::motion() {
    QFETCH(QByteArray, text);
    QFETCH(int, wrap);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QList<int>, motions);
    QFETCH(bool, select);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);

    EditorCore core;
    core.replaceDocument(documentOf(text.toStdString()));
    core.setWrapWidth(wrap);
    core.setSelection(anchor, caret);
    for (int m : motions)
        core.move(EditorCore::Motion(m), select, 4);
    QCOMPARE(core.anchor(), expectedAnchor);
    QCOMPARE(core.caret(), expectedCaret);
}

void EditorCoreTest::pageMovesTheViewWithTheCaret() {
    EditorCore core;
    Recorder recorder;
    core.setListener(&recorder);
    core.replaceDocument(documentOf("0\n1\n2\n3\n4\n5\n6\n7"));
    // Cleared so that only the events of the page moves below are checked.
    recorder.events.clear();
    // Six rows a page means moves of 5: from row 0 to row 5; the next page has only rows 6 and 7
    // left, so it scrolls 2, and the page back from row 7 scrolls -5 to row 2, offset 4.
    core.move(EditorCore::Motion::NextPage, false, 6); // 5 rows down
    core.move(EditorCore::Motion::NextPage, false, 6); // only 2 left
    core.move(EditorCore::Motion::PreviousPage, false, 6);
    QCOMPARE(recorder.scrolled, (std::vector<int>{5, 2, -5}));
    // The view scrolls first, then learns where the caret went, then shows it.
    QCOMPARE(recorder.events.at(0), "scroll");
    QCOMPARE(recorder.events.at(1), "moved");
    QCOMPARE(recorder.events.at(2), "reveal");
    QCOMPARE(core.caret(), 4);
}

// --- Typing and deleting: the bytes, and what one undo takes back

void EditorCoreTest::keys_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("keys"); // see act()
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("afterUndo");

    QTest::newRow("typed run is one step")
        << QByteArray("") << 0 << QByteArray("abc") << QByteArray("abc") << QByteArray("");
    // "abLc": the left step between the typed runs ends the first one, so one undo takes back only
    // the c, leaving "ab".
    QTest::newRow("a move ends the run")
        << QByteArray("") << 0 << QByteArray("abLc") << QByteArray("acb") << QByteArray("ab");
    QTest::newRow("backspaces in a row are one step")
        << QByteArray("abc") << 3 << QByteArray("<<") << QByteArray("a") << QByteArray("abc");
    QTest::newRow("deletes in a row are one step")
        << QByteArray("abc") << 0 << QByteArray(">>") << QByteArray("c") << QByteArray("abc");
    // The backspace removes the 'o' of "two", then the word deletion removes "tw"; undo takes back
    // only the word deletion, leaving "one tw", so the two are separate steps.
    QTest::newRow("a word deletion is a step of its own")
        << QByteArray("one two") << 7 << QByteArray("<[") << QByteArray("one ")
        << QByteArray("one tw");
    QTest::newRow("backspace over CR LF")
        << QByteArray("a\r\nb") << 3 << QByteArray("<") << QByteArray("ab") << QByteArray("a\r\nb");
    QTest::newRow("delete over CR LF")
        << QByteArray("a\r\nb") << 1 << QByteArray(">") << QByteArray("ab") << QByteArray("a\r\nb");
    QTest::newRow("enter types the document's line break")
        << QByteArray("a\nb") << 1 << QByteArray("E") << QByteArray("a\n\nb") << QByteArray("a\nb");
    QTest::newRow("delete word forward") << QByteArray("one two") << 0 << QByteArray("]")
                                         << QByteArray("two") << QByteArray("one two");
    QTest::newRow("delete word backward") << QByteArray("one two") << 7 << QByteArray("[")
                                          << QByteArray("one ") << QByteArray("one two");
    QTest::newRow("overtype replaces")
        << QByteArray("abcd") << 1 << QByteArray("OXY") << QByteArray("aXYd") << QByteArray("abcd");
    // X overwrites b, but Y and Z meet the CR: they are inserted and the CR LF survives whole.
    QTest::newRow("overtype at a line end inserts")
        << QByteArray("ab\r\ncd") << 1 << QByteArray("OXYZ") << QByteArray("aXYZ\r\ncd")
        << QByteArray("ab\r\ncd");
    QTest::newRow("overtype at the document's end inserts")
        << QByteArray("ab") << 1 << QByteArray("OXY") << QByteArray("aXY") << QByteArray("ab");
    // With overwrite on, X replaces a; with it off again, Y is inserted before b; the typed run
    // stays one undo step across the toggle only as far as the expected "Xb" shows.
    QTest::newRow("overtype off again inserts")
        << QByteArray("ab") << 0 << QByteArray("OXOY") << QByteArray("XYb") << QByteArray("Xb");
    // After "acb" the u removes c and the r puts it back, so the final bytes are again "acb"; the
    // test's own undo then leaves "ab".
    QTest::newRow("undo and redo")
        << QByteArray("") << 0 << QByteArray("abLcur") << QByteArray("acb") << QByteArray("ab");
}

void EditorCoreTest::keys() {
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, afterUndo);

    EditorCore core;
    core.replaceDocument(documentOf(text.toStdString()));
    core.setSelection(caret, caret);
    for (char k : keys)
        act(core, k);
    QCOMPARE(QByteArray::fromStdString(core.document().bytes()), expected);
    // The document's own check must hold after every key sequence, not only give the right bytes.
    QVERIFY(core.document().check());
    core.undo();
    QCOMPARE(QByteArray::fromStdString(core.document().bytes()), afterUndo);
}

void EditorCoreTest::typeTextLeavesOutWhatHasNoGlyph() {
    EditorCore core;
    QVERIFY(core.typeText(U"a\u00BDb")); // ½ is byte 0xAB
    QCOMPARE(core.document().bytes(), std::string("a\xAB"
                                                  "b"));
    // typeText returns false when a character has no byte, but still types the rest: c and d are
    // added, giving five bytes and the caret at 5.
    QVERIFY(!core.typeText(U"c\u4E00d"));
    QCOMPARE(core.document().bytes(), std::string("a\xAB"
                                                  "bcd"));
    QCOMPARE(core.caret(), 5);
}

// --- Alt and a number on the numeric pad

void EditorCoreTest::altNumber_data() {
    QTest::addColumn<QByteArray>("digits"); // 'x': another key between the digits
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("byte");

    QTest::newRow("65 is A") << QByteArray("65") << true << 65;
    QTest::newRow("leading zeros") << QByteArray("0065") << true << 65;
    // The number is kept modulo 256: 321 - 256 = 65.
    QTest::newRow("modulo 256") << QByteArray("321") << true << 65;
    QTest::newRow("256 is 0") << QByteArray("256") << true << 0;
    QTest::newRow("long numbers stay in range")
        << QByteArray("99999999999") << true << int(99999999999LL % 256);
    // The cancel after 6 throws that digit away, so only 5 counts and byte 5 is typed.
    QTest::newRow("another key starts over") << QByteArray("6x5") << true << 5;
    QTest::newRow("no digits types nothing") << QByteArray("") << false << 0;
    // The cancel after the digits leaves no number, so releasing Alt types nothing.
    QTest::newRow("digits then another key") << QByteArray("65x") << false << 0;
}

void EditorCoreTest::altNumber() {
    QFETCH(QByteArray, digits);
    QFETCH(bool, typed);
    QFETCH(int, byte);

    EditorCore core;
    // Each 'x' in the table cancels the number so far; every other character is fed as a pad
    // digit.
    for (char c : digits) {
        if (c == 'x')
            core.cancelAltNumber();
        else
            core.altPadDigit(c - '0');
    }
    // altReleased reports whether a byte was typed, and the document must then hold exactly that
    // one byte.
    QCOMPARE(core.altReleased(), typed);
    QCOMPARE(core.document().bytes(), typed ? std::string(1, char(byte)) : std::string());
    QVERIFY(!core.altReleased()); // the number is used once
}

// --- What a front end hears

void EditorCoreTest::clearIsAnEditLikeAnyOther() {
    EditorCore core;
    Recorder recorder;
    core.setListener(&recorder);
    core.replaceDocument(documentOf("one\ntwo\n"));
    // The selection covers only part of the text, yet clear removes all eight bytes and both line
    // breaks as one change.
    core.setSelection(2, 6);
    // Dropped so that the only change counted is the one clear makes.
    recorder.changes.clear();
    core.clear();
    QCOMPARE(core.document().length(), 0);
    QCOMPARE(core.caret(), 0);
    QCOMPARE(core.anchor(), 0);
    QCOMPARE(recorder.changes.size(), std::size_t(1));
    QCOMPARE(recorder.changes.front().removed, 8);
    QCOMPARE(recorder.changes.front().linesRemoved, 2);
    // Because clear is an ordinary edit, one undo brings every byte back.
    core.undo();
    QCOMPARE(core.document().bytes(), std::string("one\ntwo\n"));
}

void EditorCoreTest::selectionCalls() {
    EditorCore core;
    Recorder recorder;
    core.setListener(&recorder);
    core.replaceDocument(documentOf("one two\r\nthree"));
    // Offset 5 is inside "two", which spans 4 to 7.
    core.selectWordAt(5);
    QCOMPARE(core.selectionStart(), 4);
    QCOMPARE(core.selectionEnd(), 7);
    core.click(8, false); // between CR and LF: after the pair
    QCOMPARE(core.caret(), 9);
    // The drag keeps the anchor where the click left the caret, at 9, and moves only the caret.
    core.dragTo(2);
    QCOMPARE(core.anchor(), 9);
    QCOMPARE(core.caret(), 2);
    core.selectAll();
    QCOMPARE(core.selectionStart(), 0);
    // The end is 14, the whole byte length, with the CR LF counted as two bytes.
    QCOMPARE(core.selectionEnd(), 14);
    recorder.events.clear();
    core.selectAll(); // nothing moved: nothing to repaint
    QVERIFY(recorder.events.empty());
    core.setOverwriteMode(true);
    core.setOverwriteMode(true);
    // Setting the mode it already has reports nothing, so two calls produce a single "overwrite"
    // event.
    QCOMPARE(recorder.events, std::vector<std::string>{"overwrite"});
}

QTEST_APPLESS_MAIN(EditorCoreTest)
#include "editorcore_test.moc"
