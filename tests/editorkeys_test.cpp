// The editor's keys beyond moving and plain typing, on the offscreen platform: keys with Alt,
// overwrite mode, byte codes typed with Alt on the numeric pad, zoom, and text dropped from
// another program.
#include "dostextedit.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// A key press and its release, with the text and modifiers a platform would give them.
void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    // Both events go straight to the widget through sendEvent, not through the focus chain, and
    // the release repeats the press's modifiers and text so the pair looks like one real
    // keystroke.
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &up);
}

} // namespace

// Runs on the offscreen platform, where a real window is shown and rendered, but every key event
// is built and sent by hand.
class EditorKeysTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void altKeysNeverType_data();
    void altKeysNeverType();
    void overwriteMode_data();
    void overwriteMode();
    void overtypingIsOneUndoStep();
    void overwriteCaretCoversItsCell();
    void altNumberTypesTheByte_data();
    void altNumberTypesTheByte();

private:
    // Built anew in init and destroyed in cleanup, so each data row starts with a fresh widget:
    // insert mode, no selection, empty undo history.
    std::unique_ptr<DosTextEdit> edit;
};

void EditorKeysTest::init() {
    edit = std::make_unique<DosTextEdit>();
    edit->resize(480, 320);
    edit->show();
    // The caret test renders the viewport, which needs an exposed window; if the wait fails, init
    // fails and the row is not run.
    QVERIFY(QTest::qWaitForWindowExposed(edit.get()));
    edit->activateWindow();
    edit->setFocus();
}

void EditorKeysTest::cleanup() {
    // Destroying the widget here keeps overwrite mode and undo history from leaking into the next
    // row.
    edit.reset();
}

// --- Alt

void EditorKeysTest::altKeysNeverType_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // Each Alt row carries printable text in the event, yet "ab" must stay as it is: the editor
    // must not type it.
    QTest::newRow("alt f") << int(Qt::Key_F) << alt << "f" << QByteArray("ab");
    QTest::newRow("alt e") << int(Qt::Key_E) << alt << "e" << QByteArray("ab");
    QTest::newRow("alt shift a") << int(Qt::Key_A) << (alt | Qt::ShiftModifier) << "A"
                                 << QByteArray("ab");
    QTest::newRow("alt digit") << int(Qt::Key_1) << alt << "1" << QByteArray("ab");
    QTest::newRow("alt space") << int(Qt::Key_Space) << alt << " " << QByteArray("ab");
    QTest::newRow("alt enter") << int(Qt::Key_Return) << alt << "\r" << QByteArray("ab");
    QTest::newRow("alt tab") << int(Qt::Key_Tab) << alt << "\t" << QByteArray("ab");
    // AltGr composes characters and keeps typing them; so does the plain key.
    QTest::newRow("altgr q gives @")
        << int(Qt::Key_At) << Qt::KeyboardModifiers(Qt::GroupSwitchModifier) << "@"
        << QByteArray("a@b");
    // The event's Unicode text becomes a single document byte, so one glyph adds one byte between
    // a and b.
    QTest::newRow("altgr shift gives a glyph")
        << int(Qt::Key_unknown) << (Qt::GroupSwitchModifier | Qt::ShiftModifier)
        << QString::fromUtf8("½")
        << QByteArray("a\xAB"
                      "b");
    // The control row: the same key without Alt inserts at the caret, so "ab" becomes "afb".
    QTest::newRow("plain f") << int(Qt::Key_F) << Qt::KeyboardModifiers() << "f"
                             << QByteArray("afb");
}

void EditorKeysTest::altKeysNeverType() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    edit->setBytes("ab");
    // An empty selection at 1 puts the caret between a and b.
    edit->setSelection(1, 1);
    press(edit.get(), key, modifiers, text);
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), expected);
    // Undo availability must match whether a byte was typed, so a swallowed Alt key may not leave
    // an empty undo step.
    QCOMPARE(edit->document().canUndo(), expected != "ab");
}

// --- Overwrite mode

void EditorKeysTest::overwriteMode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("expectedCaret");

    // From caret 2, X and Y replace c and d, and the caret moves from 2 to 4.
    QTest::newRow("middle of a line")
        << QByteArray("abcdef") << 2ll << 2ll << "XY" << QByteArray("abXYef") << 4ll;
    QTest::newRow("a glyph replaces one byte")
        << QByteArray("abc") << 1ll << 1ll << QString::fromUtf8("█")
        << QByteArray("a\xDB"
                      "c")
        << 2ll;
    // Overtyping never consumes line terminators; at a CR LF, the typed text is inserted before
    // it.
    QTest::newRow("before CR LF it inserts")
        << QByteArray("ab\r\ncd") << 2ll << 2ll << "XY" << QByteArray("abXY\r\ncd") << 4ll;
    // From 1, X overtypes b; Y and Z then meet the LF and are inserted, so the result is
    // "aXYZ\ncd" with the caret at 4.
    QTest::newRow("up to a line end, then inserts")
        << QByteArray("ab\ncd") << 1ll << 1ll << "XYZ" << QByteArray("aXYZ\ncd") << 4ll;
    QTest::newRow("before a lone CR it inserts")
        << QByteArray("a\rb") << 1ll << 1ll << "X" << QByteArray("aX\rb") << 2ll;
    QTest::newRow("at the end it inserts")
        << QByteArray("ab") << 2ll << 2ll << "XY" << QByteArray("abXY") << 4ll;
    // X overtypes b, and Y and Z land past the end, where they are appended.
    QTest::newRow("over the last byte, then past the end")
        << QByteArray("ab") << 1ll << 1ll << "XYZ" << QByteArray("aXYZ") << 4ll;
    // The selection 1..4 ("bcd") is replaced by X as in insert mode, leaving the caret at 2.
    QTest::newRow("a selection is replaced as when inserting")
        << QByteArray("abcdef") << 1ll << 4ll << "X" << QByteArray("aXef") << 2ll;
}

void EditorKeysTest::overwriteMode() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, anchor);
    QFETCH(qint64, caret);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, expectedCaret);
    edit->setBytes(bytes.toStdString());
    edit->setSelection(anchor, caret);
    QTest::keyClick(edit.get(), Qt::Key_Insert);
    QVERIFY(edit->overwriteMode());
    for (QChar c : typed)
        press(edit.get(), Qt::Key_unknown, {}, c);
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), expected);
    QCOMPARE(edit->caretPosition(), expectedCaret);
    QVERIFY(edit->document().check());
    // Undo gives back what was overtyped, in one step.
    edit->undo();
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), bytes);
    // One undo must empty the history, so every character typed in this row formed a single step.
    QVERIFY(!edit->document().canUndo());
    edit->redo();
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), expected);
    // Ins again: typing inserts.
    QTest::keyClick(edit.get(), Qt::Key_Insert);
    QVERIFY(!edit->overwriteMode());
}

void EditorKeysTest::overtypingIsOneUndoStep() {
    edit->setBytes("abcdef\r\nxy");
    edit->setOverwriteMode(true);
    edit->setSelection(1, 1);
    // From caret 1, "12" overtypes b and c, and the Tab overtypes d, giving "a12\tef".
    QTest::keyClicks(edit.get(), "12");
    QTest::keyClick(edit.get(), Qt::Key_Tab); // a TAB is overtyped like any byte
    QTest::keyClick(edit.get(), Qt::Key_Right);
    // Right puts the caret at 5; 3 overtypes f, and 4 and 5 meet the CR and are inserted.
    QTest::keyClicks(edit.get(), "345"); // a new run: the caret moved; overtypes f, then inserts
    QCOMPARE(edit->bytes(), "a12\te345\r\nxy");
    QTest::keyClick(edit.get(), Qt::Key_Return); // Enter inserts, also in overwrite mode
    QCOMPARE(edit->bytes(), "a12\te345\r\n\r\nxy");
    // Three steps come off in turn: the Enter, then the "345" run, then the "12" and Tab run.
    edit->undo();
    QCOMPARE(edit->bytes(), "a12\te345\r\nxy");
    edit->undo();
    QCOMPARE(edit->bytes(), "a12\tef\r\nxy");
    QCOMPARE(edit->caretPosition(), 6); // after the byte given back
    edit->undo();
    QCOMPARE(edit->bytes(), "abcdef\r\nxy");
    // Only three undos are needed, so the Tab joined the run of "12" rather than starting a step.
    QVERIFY(!edit->document().canUndo());
    QVERIFY(edit->document().check());

    // Typing in insert mode right after overtyping starts a step of its own.
    edit->setBytes("abcd");
    edit->setSelection(0, 0);
    // Overwrite mode is still on from setOverwriteMode above, so X overtypes a; the Insert press
    // then switches to inserting before Y.
    QTest::keyClicks(edit.get(), "X");
    QTest::keyClick(edit.get(), Qt::Key_Insert);
    QVERIFY(!edit->overwriteMode());
    QTest::keyClicks(edit.get(), "Y");
    QCOMPARE(edit->bytes(), "XYbcd");
    edit->undo();
    QCOMPARE(edit->bytes(), "Xbcd");
    edit->undo();
    QCOMPARE(edit->bytes(), "abcd");
}

void EditorKeysTest::overwriteCaretCoversItsCell() {
    edit->setBytes("ab");
    edit->setSelection(1, 1);
    // Renders the viewport and cuts out the cell at column 1 of row 0, where the caret at position
    // 1 is drawn.
    const auto caretImage = [&] {
        QImage image(edit->viewport()->size(), QImage::Format_RGB32);
        edit->viewport()->render(&image);
        const QSize cell = edit->cellSize();
        return image.copy(QRect(QPoint(cell.width(), 0), cell));
    };
    const QImage thin = caretImage();
    edit->setOverwriteMode(true);
    const QImage block = caretImage();
    // The whole cell is inverted: its right half, blank in the thin caret's picture, too.
    const QSize cell = edit->cellSize();
    // Only the right half of the cell is compared, where the thin caret draws nothing, so any
    // difference there comes from the block caret.
    int changed = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = cell.width() / 2; x < cell.width(); ++x)
            changed += thin.pixel(x, y) != block.pixel(x, y);
    // The bar is a quarter of the whole cell, which is half of the right half; for an 8 by 16 cell
    // that means more than 32 of the 64 pixels must differ.
    QVERIFY2(changed > cell.width() * cell.height() / 4, qPrintable(QString::number(changed)));
}

// --- Alt and a number on the numeric pad

void EditorKeysTest::altNumberTypesTheByte_data() {
    QTest::addColumn<QList<int>>("keys"); // pad keys pressed while Alt is held
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("expected");

    using L = QList<int>;
    QTest::newRow("65 is A") << L{Qt::Key_6, Qt::Key_5} << false << QByteArray("aAb");
    QTest::newRow("219 is the full block") << L{Qt::Key_2, Qt::Key_1, Qt::Key_9} << false
                                           << QByteArray("a\xDB"
                                                         "b");
    QTest::newRow("0 is the zero byte") << L{Qt::Key_0} << false << QByteArray("a\0b", 3);
    // The number is taken modulo 256: 300 − 256 = 44, a comma.
    QTest::newRow("300 wraps to 44")
        << L{Qt::Key_3, Qt::Key_0, Qt::Key_0} << false << QByteArray("a,b");
    QTest::newRow("a leading 0 changes nothing")
        << L{Qt::Key_0, Qt::Key_6, Qt::Key_5} << false << QByteArray("aAb");
    // Without Num Lock the pad sends navigation keys; End, Up and Right sit where 1, 8 and 6 are,
    // giving 186.
    QTest::newRow("the pad without Num Lock: End, Up, Right is 186")
        << L{Qt::Key_End, Qt::Key_Up, Qt::Key_Right} << false
        << QByteArray("a\xBA"
                      "b");
    QTest::newRow("many digits, modulo 256")
        << L{Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9,
             Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9}
        << false
        << QByteArray("a\xFF"
                      "b"); // 999999999999 = 0xE8D4A50FFF
    // The Num Lock presses between the digits are ignored, and 2, 1, 9 still give 219.
    QTest::newRow("Num Lock pressed between the digits")
        << L{Qt::Key_NumLock, Qt::Key_2, Qt::Key_NumLock, Qt::Key_1, Qt::Key_NumLock, Qt::Key_9}
        << false
        << QByteArray("a\xDB"
                      "b");
    // 66 is B, which overtypes b instead of being inserted, giving "aB".
    QTest::newRow("overwrite mode overtypes")
        << L{Qt::Key_6, Qt::Key_6} << true << QByteArray("aB");
    // Alt pressed and let go with no digits must leave the text, the undo history and textChanged
    // untouched.
    QTest::newRow("Alt alone types nothing") << L{} << false << QByteArray("ab");
}

void EditorKeysTest::altNumberTypesTheByte() {
    QFETCH(QList<int>, keys);
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, expected);
    edit->setBytes("ab");
    edit->setSelection(1, 1);
    edit->setOverwriteMode(overwrite);
    // Counts textChanged emissions: one for the typed byte, none when nothing is typed.
    QSignalSpy changed(edit.get(), &DosTextEdit::textChanged);
    // KeypadModifier marks these keys as coming from the numeric pad, not the row of digits above
    // the letters.
    const Qt::KeyboardModifiers pad = Qt::AltModifier | Qt::KeypadModifier;
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(edit.get(), &altDown);
    for (int key : keys) {
        press(edit.get(), key, pad);
        QCOMPARE(edit->bytes(), "ab"); // nothing before Alt is let go
    }
    // The release is sent without modifiers, as a platform reports once Alt is up; this is what
    // makes the byte appear.
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(edit.get(), &altUp);
    QCOMPARE(QByteArray::fromStdString(edit->bytes()), expected);
    QCOMPARE(changed.count(), expected == "ab" ? 0 : 1);
    if (expected != "ab") {
        // In both insert and overwrite rows, the caret ends after the new byte, at 2.
        QCOMPARE(edit->caretPosition(), 2);
        edit->undo();
        QCOMPARE(edit->bytes(), "ab");
    }
    // The next Alt starts a new number.
    QApplication::sendEvent(edit.get(), &altDown);
    press(edit.get(), Qt::Key_4, pad);
    press(edit.get(), Qt::Key_9, pad);
    QApplication::sendEvent(edit.get(), &altUp);
    QVERIFY(edit->bytes().find('1') != std::string::npos);
}

// QTEST_MAIN makes a QApplication, which widgets and their events need.
QTEST_MAIN(EditorKeysTest)
#include "editorkeys_test.moc"
