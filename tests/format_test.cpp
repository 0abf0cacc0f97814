// The Format and Help commands: word wrap and its check mark, the font size input box and its
// conversion of the entered text, the three information messages, and the round trip of word
// wrap and font size through the settings file.
#include "Unit1a.h"
#include "testsupport.h"

#include <QTest>

using namespace testsupport;

class FormatTest : public QObject {
    Q_OBJECT
private slots:
    void init() { removePath(settingsPathBesideTest()); }
    void cleanup() { removePath(settingsPathBesideTest()); }

    void wordWrapTwice();
    void fontSizeBoxOffersCurrentSize();
    void fontSizeEntered_data();
    void fontSizeEntered();
    void fontSizeCancelKeepsSize();
    void messages_data();
    void messages();
    void sizeAndWrapComeBackAfterReopening();
};

void FormatTest::wordWrapTwice() {
    TForm1 form({});
    form.show();
    QVERIFY(!form.Memo->wordWrap());
    QVERIFY(!form.WordWrap1->isChecked());
    form.WordWrap1->trigger();
    QVERIFY(form.Memo->wordWrap());
    QVERIFY(form.WordWrap1->isChecked());
    form.WordWrap1->trigger();
    QVERIFY(!form.Memo->wordWrap());
    QVERIFY(!form.WordWrap1->isChecked());
}

// The box first offers the design's size, and then whatever was set last.
void FormatTest::fontSizeBoxOffersCurrentSize() {
    TForm1 form({});
    form.show();
    ModalDriver dialogs;
    auto seen = dialogs.expectInput(QStringLiteral("12"));
    form.SetFontSize1->trigger();
    QVERIFY(seen->shown);
    QCOMPARE(seen->title, QStringLiteral("Font Size..."));
    QCOMPARE(seen->label, QStringLiteral("Size (pt)"));
    QCOMPARE(seen->text, QStringLiteral("10"));
    QCOMPARE(form.Memo->fontPointSize(), 12);

    seen = dialogs.expectInput(QStringLiteral("9"));
    form.SetFontSize1->trigger();
    QCOMPARE(seen->text, QStringLiteral("12"));
    QCOMPARE(form.Memo->fontPointSize(), 9);
}

// Entered text and what it gives: a size, or the conversion error with the size unchanged.
// No range check: any 32-bit number goes to the editor.
void FormatTest::fontSizeEntered_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("size"); // the size afterwards
    QTest::addColumn<QString>("error");
    const QString none;
    QTest::newRow("valid") << "14" << 14 << none;
    QTest::newRow("plus sign") << "+16" << 16 << none;
    QTest::newRow("leading zeros") << "007" << 7 << none;
    QTest::newRow("leading blanks") << "  11" << 11 << none;
    QTest::newRow("zero") << "0" << 0 << none;
    QTest::newRow("negative") << "-5" << -5 << none;
    QTest::newRow("largest") << "2147483647" << 2147483647 << none;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL) << none;
    QTest::newRow("hex with $") << "$1A" << 26 << none;
    QTest::newRow("hex with 0x") << "0x10" << 16 << none;
    QTest::newRow("blank") << "" << 10 << "'' is not a valid integer value.";
    QTest::newRow("only blanks") << "   " << 10 << "'   ' is not a valid integer value.";
    QTest::newRow("letters") << "abc" << 10 << "'abc' is not a valid integer value.";
    QTest::newRow("decimal point") << "12.5" << 10 << "'12.5' is not a valid integer value.";
    QTest::newRow("trailing blank") << "12 " << 10 << "'12 ' is not a valid integer value.";
    QTest::newRow("sign alone") << "-" << 10 << "'-' is not a valid integer value.";
    QTest::newRow("above 32 bits")
        << "2147483648" << 10 << "'2147483648' is not a valid integer value.";
    QTest::newRow("below 32 bits")
        << "-2147483649" << 10 << "'-2147483649' is not a valid integer value.";
    QTest::newRow("far above") << "99999999999999999999" << 10
                               << "'99999999999999999999' is not a valid integer value.";
    QTest::newRow("bad hex digit") << "$1G" << 10 << "'$1G' is not a valid integer value.";
}

void FormatTest::fontSizeEntered() {
    QFETCH(QString, entered);
    QFETCH(int, size);
    QFETCH(QString, error);
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ModalDriver dialogs;
    auto input = dialogs.expectInput(entered);
    auto box = dialogs.expectMessage(); // the error box, once the input box has gone
    form.SetFontSize1->trigger();
    QVERIFY(input->shown);
    QCOMPARE(form.Memo->fontPointSize(), size);
    QCOMPARE(box->shown, !error.isNull());
    if (!error.isNull()) {
        QCOMPARE(box->title, QStringLiteral("Scrivora"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, error);
    }
    // Whatever the size, the editor paints and the program goes on.
    form.Memo->viewport()->repaint();
    QVERIFY(form.isVisible());
}

void FormatTest::fontSizeCancelKeepsSize() {
    TForm1 form({});
    form.show();
    form.Memo->setFontPointSize(17);
    ModalDriver dialogs;
    auto seen = dialogs.expectInput(QString());
    form.SetFontSize1->trigger();
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("17"));
    QCOMPARE(form.Memo->fontPointSize(), 17);
}

// The Help menu's messages: the information box, captioned "Information", one OK button.
void FormatTest::messages_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Changelog")
        << "Changelog1"
        << "v1.0.2\r\n"
           "======\r\n"
           "+ tool now remembers last settings (window pos, maximized, font size, word wrap)\r\n"
           "* FIX: selectable font size always displays a 10\r\n"
           "       ...no matter which font size is actual selected\r\n"
           "\r\n"
           "v1.0.1\r\n"
           "======\r\n"
           "+ selectable font size\r\n"
           "+ commandline paramater -max\r\n"
           "\r\n"
           "v1.0.0\r\n"
           "======\r\n"
           "first relase";
    QTest::newRow("About") << "N8"
                           << "Scrivora 1.0.2\r\n"
                              "A text editor that shows every byte of a file as its DOS "
                              "character and saves the very same bytes back.";
    QTest::newRow("Vista")
        << "Vista1"
        << "on VISTA is the 'run as admninistrator' flag needed to run this tool as intended!";
}

void FormatTest::messages() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    TForm1 form({});
    form.show();
    ModalDriver dialogs;
    auto seen = dialogs.expectMessage();
    form.findChild<QAction*>(entry)->trigger();
    QVERIFY(seen->shown);
    QCOMPARE(seen->className, QStringLiteral("QMessageBox"));
    QCOMPARE(seen->title, QStringLiteral("Information"));
    QCOMPARE(seen->icon, QMessageBox::Information);
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen->buttonCount, 1);
    QCOMPARE(seen->text, text);
}

// Word wrap and a size set through the commands are there again after a close and a new
// start; the real program's own round trip is in the binary test.
void FormatTest::sizeAndWrapComeBackAfterReopening() {
    {
        TForm1 form({});
        form.show();
        ModalDriver dialogs;
        dialogs.expectInput(QStringLiteral("14"));
        form.SetFontSize1->trigger();
        form.WordWrap1->trigger();
        QVERIFY(form.close());
    }
    TForm1 form({});
    QCOMPARE(form.Memo->fontPointSize(), 14);
    QVERIFY(form.Memo->wordWrap());
    QVERIFY(form.WordWrap1->isChecked());
    ModalDriver dialogs;
    auto seen = dialogs.expectInput(QString());
    form.SetFontSize1->trigger();
    QCOMPARE(seen->text, QStringLiteral("14"));
}

int main(int argc, char** argv) {
    useOffscreenScreen(1280, 1024);
    QApplication app(argc, argv);
    InitializeApplication();
    FormatTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "format_test.moc"
