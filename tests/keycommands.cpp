// What the window does beyond its menus, reached by keys, the wheel and the mouse: the find
// bar, go to line, zoom and its round trip through the settings file, and files and text
// dropped on the window.
#include "Unit1a.h"
#include "application.h"
#include "gotoline.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

using namespace testsupport;

namespace {

QByteArray bytesOf(const TForm1& form) {
    return QByteArray::fromStdString(form.Memo->bytes());
}

void setBytes(TForm1& form, const QByteArray& bytes) {
    form.Memo->setBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void key(TForm1& form, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key(key),
                    modifiers);
}

// Relative luminance of a colour, and the contrast of two, as the web's accessibility
// guidelines measure them (1 to 21; ordinary text wants 4.5).
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selection as [start, end).
QPair<qint64, qint64> selection(const TForm1& form) {
    const qint64 s = form.Memo->selectionStart();
    return {s, s + form.Memo->selectionLength()};
}

// Drops `data` at a point of `target`, as a drag from another program ends.
bool drop(QWidget* target, QMimeData* data, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

} // namespace

class KeyCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> makeForm(const QByteArray& bytes) {
        auto form = std::make_unique<TForm1>(QStringList{});
        form->Timer1->stop();
        setBytes(*form, bytes);
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        form->Memo->setFocus();
        return form;
    }

private slots:
    void init() { removePath(settingsPathBesideTest()); }
    void cleanup() { removePath(settingsPathBesideTest()); }

    void findBarOpensAndCloses();
    void findBarTextIsReadable();
    void find_data();
    void find();
    void longSearchRunsInSteps();
    void goToLine_data();
    void goToLine();
    void goToLineWhileALoadEnds();
    void lineFromText_data();
    void lineFromText();
    void zoom_data();
    void zoom();
    void zoomIsKeptInTheSettings();
    void dropOfAFileOpensIt();
    void dropOfAFileThatWillNotLoad();
    void dropOfText();
    void dropRefusedWhileLoading_data();
    void dropRefusedWhileLoading();
};

// Hidden at first, so the window is as designed; Ctrl+F shows it with the keyboard in its
// field; Escape hides it and gives the keyboard back.
void KeyCommandsTest::findBarOpensAndCloses() {
    auto form = makeForm("some text");
    QVERIFY(form);
    QVERIFY(!form->findBar()->isVisible());
    QCOMPARE(form->Memo->geometry().bottom(), form->rect().bottom());
    key(*form, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(form->findBar()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->findBar()->field()));
    QCOMPARE(form->findBar()->matchCaseBox()->text(), QStringLiteral("Match case"));
    // Below the editor, which gives it room.
    QTRY_VERIFY(form->Memo->geometry().bottom() < form->findBar()->geometry().top());
    QCOMPARE(form->findBar()->geometry().bottom(), form->rect().bottom());
    key(*form, Qt::Key_Escape);
    QVERIFY(!form->findBar()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Memo));
    // The menus are as they were: the bar adds no entry anywhere, nor a menu of its own.
    QCOMPARE(form->MainMenu->actions().size(), 4);
    QVERIFY(!form->createPopupMenu());
    QCOMPARE(bytesOf(*form), QByteArray("some text"));
}

// The find bar's label on the screen: its commonest colour is the background, and the text
// drawn on it stands out as ordinary text must. The window behind the bar is navy.
void KeyCommandsTest::findBarTextIsReadable() {
    auto form = makeForm("some text");
    QVERIFY(form);
    key(*form, Qt::Key_F, Qt::ControlModifier);
    QCheckBox* box = form->findBar()->matchCaseBox();
    QTRY_VERIFY(box->isVisible() && box->width() > 0);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect label = box->style()
                            ->subElementRect(QStyle::SE_CheckBoxContents, &option, box)
                            .translated(box->mapTo(form.get(), QPoint(0, 0)));
    const QImage shot = form->grab(label).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shot.isNull());
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    for (auto i = counts.begin(); i != counts.end(); ++i)
        if (i.value() > counts.value(background))
            background = i.key();
    double best = 1.0;
    for (auto i = counts.begin(); i != counts.end(); ++i)
        best = std::max(best, contrast(i.key(), background));
    QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("text on %1 has contrast %2 at best")
                                         .arg(QColor(background).name())
                                         .arg(best)));
    QVERIFY(counts.size() > 1); // some text was drawn
}

void KeyCommandsTest::find_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("selStart");
    QTest::addColumn<qint64>("selEnd");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qint64>("expectedStart"); // -1: not found, the selection stays

    const QByteArray text("Cat cat CAT cat");
    const Qt::KeyboardModifiers none, shift = Qt::ShiftModifier;
    const int enter = Qt::Key_Return, f3 = Qt::Key_F3;
    QTest::newRow("Enter: the next match after the caret")
        << text << 1ll << 1ll << "cat" << false << enter << none << 4ll;
    QTest::newRow("F3 after the selected match")
        << text << 4ll << 7ll << "cat" << false << f3 << none << 8ll;
    QTest::newRow("with case") << text << 0ll << 0ll << "cat" << true << enter << none << 4ll;
    QTest::newRow("with case, skipping CAT")
        << text << 4ll << 7ll << "cat" << true << f3 << none << 12ll;
    QTest::newRow("Shift+Enter: the previous one")
        << text << 12ll << 15ll << "cat" << false << enter << shift << 8ll;
    QTest::newRow("Shift+F3 wraps around the start")
        << text << 0ll << 3ll << "cat" << false << f3 << shift << 12ll;
    QTest::newRow("F3 wraps around the end")
        << text << 12ll << 15ll << "CAT" << true << f3 << none << 8ll;
    QTest::newRow("a glyph finds its byte") << QByteArray("ab\xB0\xB1\xB0") << 3ll << 3ll
                                            << QString::fromUtf8("░") << true << f3 << none << 4ll;
    QTest::newRow("a face finds byte 1") << QByteArray("x\x01y") << 0ll << 0ll
                                         << QString::fromUtf8("☺y") << true << f3 << none << 1ll;
    QTest::newRow("not there") << text << 5ll << 6ll << "dog" << false << enter << none << -1ll;
    QTest::newRow("a character no byte shows")
        << text << 5ll << 6ll << QString::fromUtf8("€") << false << enter << none << -1ll;
}

void KeyCommandsTest::find() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, selStart);
    QFETCH(qint64, selEnd);
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qint64, expectedStart);
    auto form = makeForm(bytes);
    QVERIFY(form);
    form->Memo->setSelection(selStart, selEnd);
    ::key(*form, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->findBar()->field()));
    form->findBar()->field()->setText(text);
    form->findBar()->matchCaseBox()->setChecked(matchCase);
    const QColor plain = form->findBar()->field()->palette().color(QPalette::Base);
    QTest::keyClick(form->findBar()->field(), Qt::Key(key), modifiers);
    QVERIFY(!form->findBar()->searching());
    if (expectedStart < 0) {
        QCOMPARE(selection(*form), qMakePair(selStart, selEnd));
        QVERIFY(form->findBar()->notFound());
        QVERIFY(form->findBar()->field()->palette().color(QPalette::Base) != plain);
        // Changing the text takes the mark away.
        QTest::keyClick(form->findBar()->field(), Qt::Key_Backspace);
        QCOMPARE(form->findBar()->field()->palette().color(QPalette::Base), plain);
    } else {
        const qint64 length = qint64(text.toUcs4().size());
        QCOMPARE(selection(*form), qMakePair(expectedStart, expectedStart + length));
        QVERIFY(!form->findBar()->notFound());
    }
    QCOMPARE(bytesOf(*form), bytes);
}

// A search through a large document goes on between the window's events, says so, and stops
// at Escape; the selection changes only when it ends with a match.
void KeyCommandsTest::longSearchRunsInSteps() {
    const qint64 size = 3 * Search::kStepBytes;
    QByteArray bytes(size, 'x');
    bytes.replace(size - 100, 6, "needle");
    auto form = makeForm(bytes);
    QVERIFY(form);
    form->Memo->setSelection(0, 0);
    key(*form, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(form->findBar()->field(), "needle");
    QTest::keyClick(form->findBar()->field(), Qt::Key_Return);
    // Back from the key with the search still running, and showing it.
    QVERIFY(form->findBar()->searching());
    QCOMPARE(form->Memo->selectionLength(), 0);
    QVERIFY(form->findBar()->findChild<QLabel*>("FindStatus")->text().startsWith("Searching"));
    QTest::keyClick(form->findBar()->field(), Qt::Key_Escape);
    QVERIFY(!form->findBar()->searching());
    QVERIFY(!form->findBar()->isVisible());
    QTest::qWait(50);
    QCOMPARE(form->Memo->selectionLength(), 0);
    QCOMPARE(form->Memo->caretPosition(), 0);

    // Again, to the end this time.
    key(*form, Qt::Key_F3);
    QVERIFY(form->findBar()->searching());
    QTRY_VERIFY_WITH_TIMEOUT(!form->findBar()->searching(), 60000);
    QCOMPARE(selection(*form), qMakePair(size - 100, size - 94));

    // An edit in the middle of a search stops it: it read the bytes as they were.
    form->Memo->setSelection(0, 0);
    key(*form, Qt::Key_F3);
    QVERIFY(form->findBar()->searching());
    form->Memo->setFocus();
    QTest::keyClick(form->Memo, Qt::Key_A);
    QVERIFY(!form->findBar()->searching());
    QCOMPARE(form->Memo->caretPosition(), 1);
}

void KeyCommandsTest::goToLine_data() {
    QTest::addColumn<QString>("answer"); // null: Cancel
    QTest::addColumn<qint64>("expectedCaret");
    // Lines start at 0, 4, 7 and 10 (a lone CR ends the third); the caret starts at 5.
    QTest::newRow("line 2") << "2" << 4ll;
    QTest::newRow("the last line") << "4" << 10ll;
    QTest::newRow("past the last line") << "99" << 10ll;
    QTest::newRow("beyond any number") << "99999999999999999999999" << 10ll;
    QTest::newRow("line 0") << "0" << 0ll;
    QTest::newRow("a negative number") << "-7" << 0ll;
    QTest::newRow("blanks around") << " 3 " << 7ll;
    QTest::newRow("not a number") << "two" << 5ll;
    QTest::newRow("empty") << "" << 5ll;
    QTest::newRow("Cancel") << QString() << 5ll;
}

void KeyCommandsTest::goToLine() {
    QFETCH(QString, answer);
    QFETCH(qint64, expectedCaret);
    auto form = makeForm("ab\r\ncd\nef\rgh");
    QVERIFY(form);
    form->Memo->setSelection(4, 5);
    ModalDriver dialogs;
    auto seen = dialogs.expectInput(answer);
    key(*form, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("2")); // the caret's line
    QCOMPARE(dialogs.unexpected(), QString());
    QCOMPARE(form->Memo->caretPosition(), expectedCaret);
    if (expectedCaret != 5)
        QCOMPARE(form->Memo->selectionLength(), 0);
}

// The box is open while a file loads (the window takes Ctrl+G then) and the load ends before
// the number is given: the number counts in the document loaded, which has fewer lines.
void KeyCommandsTest::goToLineWhileALoadEnds() {
    QTemporaryDir dir;
    const QString path = dir.filePath("short.txt");
    QVERIFY(writeBytes(path, "one\r\ntwo"));
    auto form = makeForm("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    QVERIFY(form);
    form->OpenFile(path);
    QVERIFY(form->isLoading());
    ModalDriver dialogs;
    bool loaded = false;
    QString opened;
    dialogs.expect([&](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        QVERIFY(box);
        opened = box->labelText();
        QDeadlineTimer deadline(10000);
        while (form->isLoading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        loaded = !form->isLoading();
        box->setTextValue(QStringLiteral("7"));
        box->accept();
    });
    key(*form, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(dialogs.unexpected(), QString());
    QCOMPARE(opened, QStringLiteral("Line number (1 to 8)")); // asked while the old text showed
    QVERIFY(loaded);
    QCOMPARE(bytesOf(*form), QByteArray("one\r\ntwo"));
    QCOMPARE(form->Memo->caretPosition(), 5); // the last line's start
}

void KeyCommandsTest::lineFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<qint64>("expected"); // -1: not a number
    QTest::newRow("first") << "1" << 10ll << 0ll;
    QTest::newRow("plus sign") << "+10" << 10ll << 9ll;
    QTest::newRow("leading zeros") << "007" << 10ll << 6ll;
    QTest::newRow("one line only") << "5" << 1ll << 0ll;
    QTest::newRow("13 million") << "13000000" << 13421773ll << 12999999ll;
    QTest::newRow("a sign alone") << "-" << 10ll << -1ll;
    QTest::newRow("a fraction") << "1.5" << 10ll << -1ll;
    QTest::newRow("hex") << "0x10" << 10ll << -1ll;
}

void KeyCommandsTest::lineFromText() {
    QFETCH(QString, text);
    QFETCH(qint64, lines);
    QFETCH(qint64, expected);
    QCOMPARE(::lineFromText(text, Line(lines)).value_or(Line(-1)).value, expected);
}

void KeyCommandsTest::zoom_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("direction"); // one step up (1) or down (-1), or none (0)
    QTest::addColumn<int>("exact");     // the size reached, where the range decides it; else -1
    QTest::newRow("Ctrl+=") << 10 << "Ctrl+=" << 1 << -1;
    QTest::newRow("Ctrl++") << 10 << "Ctrl++" << 1 << -1;
    QTest::newRow("Ctrl+-") << 40 << "Ctrl+-" << -1 << -1;
    QTest::newRow("Ctrl and the pad's +") << 10 << "pad+" << 1 << -1;
    QTest::newRow("wheel up a notch") << 20 << "wheel+120" << 1 << -1;
    QTest::newRow("wheel down a notch") << 40 << "wheel-120" << -1 << -1;
    QTest::newRow("half a notch does nothing") << 10 << "wheel+60" << 0 << 10;
    QTest::newRow("not below 1") << 1 << "Ctrl+-" << -1 << 1;
    QTest::newRow("from 0 up to 1") << 0 << "Ctrl+=" << 1 << 1;
    QTest::newRow("not above 255") << 255 << "Ctrl+=" << 1 << 255;
    QTest::newRow("from far above down to 255") << 1000 << "Ctrl+-" << -1 << 255;
}

void KeyCommandsTest::zoom() {
    QFETCH(int, start);
    QFETCH(QString, how);
    QFETCH(int, direction);
    QFETCH(int, exact);
    auto form = makeForm("text");
    QVERIFY(form);
    form->Memo->setFontPointSize(start);
    if (how.startsWith("wheel")) {
        const int delta = how.mid(5).toInt();
        const QPointF at(10, 10);
        QWheelEvent wheel(at, form->Memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->Memo->viewport(), &wheel);
    } else if (how == "pad+") {
        QTest::keyClick(form->Memo, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    } else {
        const QKeySequence seq(how);
        QTest::keyClick(form->Memo, seq[0].key(), seq[0].keyboardModifiers());
    }
    const int reached = form->Memo->fontPointSize();
    if (exact >= 0) {
        QCOMPARE(reached, exact);
    } else {
        // The nearest size in that direction whose cells differ: every size between draws
        // the same cells as the start (with the VGA face, up to the next whole multiple).
        QVERIFY2((reached - start) * direction > 0, qPrintable(QString::number(reached)));
        DosTextEdit scratch;
        const auto cellAt = [&](int points) {
            scratch.setFontPointSize(points);
            return scratch.cellSize();
        };
        const QSize before = cellAt(start);
        QVERIFY(cellAt(reached) != before);
        for (int p = start + direction; p != reached; p += direction)
            QCOMPARE(cellAt(p), before);
        QCOMPARE(form->Memo->cellSize(), cellAt(reached));
    }
    QCOMPARE(bytesOf(*form), QByteArray("text"));
    QVERIFY(!form->Memo->document().canUndo()); // zoom is no edit
}

// The size zoomed to is the one Font Size offers next and the settings file keeps.
void KeyCommandsTest::zoomIsKeptInTheSettings() {
    int zoomed = 0;
    {
        auto form = makeForm("");
        QVERIFY(form);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form->Memo, Qt::Key_Equal, Qt::ControlModifier);
        zoomed = form->Memo->fontPointSize();
        QVERIFY(zoomed >= 13);
        ModalDriver dialogs;
        auto seen = dialogs.expectInput(QString());
        form->SetFontSize1->trigger();
        QCOMPARE(seen->text, QString::number(zoomed));
        QVERIFY(form->close());
    }
    TForm1 again({});
    QCOMPARE(again.Memo->fontPointSize(), zoomed);
}

void KeyCommandsTest::dropOfAFileOpensIt() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dropped.nfo");
    QVERIFY(writeBytes(path, QByteArray("\xC9\xCD\xBB\r\nart\x00", 8)));
    auto form = makeForm("unsaved text");
    QVERIFY(form);
    CurrentFileName = QStringLiteral("/elsewhere/old.txt");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(path); // file managers give the name as text too: it is not typed
    ModalDriver dialogs;
    QVERIFY(drop(form->Memo->viewport(), &data, form->Memo->viewport()->rect().center()));
    // The file is read beside the window; the text and the name change once it is all in.
    QTRY_COMPARE(bytesOf(*form), QByteArray("\xC9\xCD\xBB\r\nart\x00", 8));
    QCOMPARE(dialogs.unexpected(), QString());
    QTRY_COMPARE(CurrentFileName, path);
    // As after Open: the dialog would start in the file's folder.
    QCOMPARE(form->OpenDialog->folder(), QFileInfo(path).absolutePath());
}

void KeyCommandsTest::dropOfAFileThatWillNotLoad() {
    auto form = makeForm("unsaved text");
    QVERIFY(form);
    CurrentFileName = QStringLiteral("/elsewhere/old.txt");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/dev/zero")});
    ModalDriver dialogs;
    QString message;
    dialogs.expectMessage(&message);
    QVERIFY(drop(form->Memo->viewport(), &data, form->Memo->viewport()->rect().center()));
    QTRY_COMPARE(dialogs.pending(), 0);
    QCOMPARE(message, QStringLiteral("Cannot open file /dev/zero."));
    QCOMPARE(bytesOf(*form), QByteArray("unsaved text"));
    QCOMPARE(CurrentFileName, QStringLiteral("/elsewhere/old.txt"));
}

// Text from another program goes in where it is dropped, mapped as a paste is.
void KeyCommandsTest::dropOfText() {
    auto form = makeForm("ab\r\ncd");
    QVERIFY(form);
    const QString name = CurrentFileName;
    QMimeData data;
    data.setText(QString::fromUtf8("╔═╗\n☺"));
    const QSize cell = form->Memo->cellSize();
    const QPoint secondRowFirstGap(cell.width(), cell.height() + cell.height() / 2);
    QVERIFY(drop(form->Memo->viewport(), &data, secondRowFirstGap));
    QCOMPARE(bytesOf(*form), QByteArray("ab\r\nc\xC9\xCD\xBB\r\n\x01"
                                        "d"));
    QCOMPARE(form->Memo->caretPosition(), 11);
    QVERIFY(form->Undo1->isEnabled());
    form->Memo->undo();
    QCOMPARE(bytesOf(*form), QByteArray("ab\r\ncd"));
    QCOMPARE(CurrentFileName, name);
}

// While a file is being read, nothing is dropped: a file does not replace the load (Open is
// refused meanwhile too) and text does not go into the document the load is about to replace.
void KeyCommandsTest::dropRefusedWhileLoading_data() {
    QTest::addColumn<bool>("file");
    QTest::newRow("file") << true;
    QTest::newRow("text") << false;
}

void KeyCommandsTest::dropRefusedWhileLoading() {
    QFETCH(bool, file);
    QTemporaryDir dir;
    QFile big(dir.filePath("big.txt")); // sparse: no room on disk, still read for a while
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(2) << 30));
    big.close();
    const QString small = dir.filePath("small.txt");
    QVERIFY(writeBytes(small, "small file"));
    auto form = makeForm("unsaved text");
    QVERIFY(form);
    CurrentFileName = QStringLiteral("/elsewhere/old.txt");
    form->OpenFile(big.fileName());
    QVERIFY(form->isLoading());

    QMimeData data;
    if (file)
        data.setUrls({QUrl::fromLocalFile(small)});
    else
        data.setText(QStringLiteral("dropped"));
    ModalDriver dialogs;
    QVERIFY(!drop(form->Memo->viewport(), &data, form->Memo->viewport()->rect().center()));
    QTest::qWait(50);
    QVERIFY2(form->isLoading(), "the load ended before the drop could be tried");
    form->cancelLoading();
    QTest::qWait(50); // whatever a load had posted arrives
    QCOMPARE(dialogs.unexpected(), QString());
    QCOMPARE(bytesOf(*form), QByteArray("unsaved text"));
    QCOMPARE(CurrentFileName, QStringLiteral("/elsewhere/old.txt"));
}

int main(int argc, char** argv) {
    useOffscreenScreen(1280, 1024);
    QApplication app(argc, argv);
    InitializeApplication();
    KeyCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "keycommands.moc"
