// The Format and Help commands: word wrap and its check mark, the font size input box and its
// conversion of the entered text, the three information messages, and the round trip of word
// wrap and font size through the settings file.
#include "Unit1a.h"
#include "application.h"
#include "scrivoraerror.h"
#include "strtoint.h"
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
    void strToInt_data();
    void strToInt();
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

// The conversion of the entered text: its value, or null when it is refused.
void FormatTest::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    const QVariant refused;
    QTest::newRow("digits") << "14" << QVariant(14);
    QTest::newRow("plus sign") << "+16" << QVariant(16);
    QTest::newRow("minus sign") << "-5" << QVariant(-5);
    QTest::newRow("leading zeros") << "007" << QVariant(7);
    QTest::newRow("leading blanks") << "  11" << QVariant(11);
    QTest::newRow("blanks before the sign") << " -3" << QVariant(-3);
    QTest::newRow("zero") << "0" << QVariant(0);
    QTest::newRow("minus zero") << "-0" << QVariant(0);
    QTest::newRow("largest") << "2147483647" << QVariant(2147483647);
    QTest::newRow("smallest") << "-2147483648" << QVariant(int(-2147483648LL));
    QTest::newRow("many leading zeros") << "0000000000002147483647" << QVariant(2147483647);
    QTest::newRow("hex with $") << "$1A" << QVariant(26);
    QTest::newRow("hex with 0x") << "0x10" << QVariant(16);
    QTest::newRow("hex with 0X, lower-case digits") << "0Xff" << QVariant(255);
    QTest::newRow("negative hex") << "-$10" << QVariant(-16);
    QTest::newRow("hex all 32 bits") << "$FFFFFFFF" << QVariant(-1);
    QTest::newRow("hex sign bit") << "$80000000" << QVariant(int(-2147483648LL));
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("only blanks") << "   " << refused;
    QTest::newRow("letters") << "abc" << refused;
    QTest::newRow("decimal point") << "12.5" << refused;
    QTest::newRow("trailing blank") << "12 " << refused;
    QTest::newRow("blank after the sign") << "- 5" << refused;
    QTest::newRow("leading tab") << "\t5" << refused;
    QTest::newRow("sign alone") << "-" << refused;
    QTest::newRow("two signs") << "+-1" << refused;
    QTest::newRow("above 32 bits") << "2147483648" << refused;
    QTest::newRow("below 32 bits") << "-2147483649" << refused;
    QTest::newRow("far above") << "99999999999999999999" << refused;
    QTest::newRow("$ alone") << "$" << refused;
    QTest::newRow("0x alone") << "0x" << refused;
    QTest::newRow("hex digit without prefix") << "1A" << refused;
    QTest::newRow("bad hex digit") << "$1G" << refused;
    QTest::newRow("hex above 32 bits") << "$100000000" << refused;
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\u0661") << refused;
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\uff11") << refused;
}

void FormatTest::strToInt() {
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    if (value.isValid()) {
        QCOMPARE(StrToInt(text.toStdU16String()), value.toInt());
        return;
    }
    try {
        const int got = StrToInt(text.toStdU16String());
        QFAIL(qPrintable(QStringLiteral("accepted as %1").arg(got)));
    } catch (const ScrivoraError& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// The command with an entered text: the size it gives, or the conversion's error in the
// default error box with the size unchanged. No range check: any 32-bit number goes to the
// editor.
void FormatTest::fontSizeEntered_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("size"); // the size afterwards
    QTest::addColumn<QString>("error");
    const QString none;
    QTest::newRow("valid") << "14" << 14 << none;
    QTest::newRow("zero") << "0" << 0 << none;
    QTest::newRow("negative") << "-5" << -5 << none;
    QTest::newRow("largest") << "2147483647" << 2147483647 << none;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL) << none;
    QTest::newRow("blank") << "" << 10 << "'' is not a valid integer value.";
    QTest::newRow("letters") << "abc" << 10 << "'abc' is not a valid integer value.";
    QTest::newRow("above 32 bits")
        << "2147483648" << 10 << "'2147483648' is not a valid integer value.";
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
    // Whatever the size, the editor paints.
    form.Memo->viewport()->repaint();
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

// The Help menu's messages: the information box, captioned "Information", one OK button. The
// About text's wording is the program's own; it must name the program.
void FormatTest::messages_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text"); // null: any text that names the program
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
    QTest::newRow("About") << "N8" << QString();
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
    if (text.isNull())
        QVERIFY2(seen->text.contains(QStringLiteral("Scrivora")), qPrintable(seen->text));
    else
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
