// The art view's keys in the real window: F2 shows and hides the pane beside the text (the
// menus stay as they are), Ctrl+E exports the picture through a save dialog, Ctrl+I shows the
// SAUCE record; none of them changes a byte. And the SAUCE dialog's rows.
#include "Unit1a.h"
#include "artview.h"
#include "saucedialog.h"
#include "testsupport.h"

#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>

using testsupport::ModalDriver;

namespace {

// Builds a 128-byte SAUCE record: the ID and version, a title padded to 35 bytes, a 20-byte author
// and group, an eight-digit date, the numeric fields, the comment count, the flags and a 22-byte
// font name. `title` must be at most 35 bytes, or the padding length wraps.
std::string record(const std::string& title, std::uint8_t comments, std::uint8_t flags) {
    std::string r = "SAUCE00" + title + std::string(35 - title.size(), ' ') + "Author" +
                    std::string(14, ' ') + "Group" + std::string(15, ' ') + "20240229";
    // File size 16 in little-endian, data type 1 and file type 1, then two 16-bit little-endian
    // values, 40 and 3, which sauceFields reads back as width and height.
    r += std::string("\x10\x00\x00\x00", 4) + "\x01\x01" + std::string("\x28\x00\x03\x00", 4);
    r += std::string(4, '\0');
    r += char(comments);
    r += char(flags);
    r += "IBM VGA" + std::string(15, '\0');
    return r;
}

// Each top-level menu's title, then each of its entries as text and shortcut, so comparing the
// lists before and after F2 shows whether any entry or shortcut changed.
QStringList menuTexts(TForm1& form) {
    QStringList texts;
    for (QAction* menu : form.MainMenu->actions()) {
        texts << menu->text();
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                texts << a->text() + "\t" + a->shortcut().toString();
    }
    return texts;
}

// A key pressed in the text, the window active again after any dialog before.
void press(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // A dialog closed just before can leave the window inactive, so the key reaches the text only
    // after the window is active again and the text has focus.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Memo->setFocus();
    QTest::keyClick(form.Memo, key, modifiers);
}

} // namespace

class AnsiWindowTest : public QObject {
    Q_OBJECT
private slots:
    void f2ShowsAndHidesThePane();
    void ctrlEExportsThePicture();
    void ctrlIShowsTheRecord();
    void sauceFields();
};

void AnsiWindowTest::f2ShowsAndHidesThePane() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::string art = "\x1b[1;31m\xdb\xdb\r\n\x1b[44mx" + record("T", 0, 0);
    form.Memo->setBytes(art);
    form.Memo->setFocus();
    const QStringList menus = menuTexts(form);
    // Before the first F2 the window may have no pane at all, or only a hidden one.
    QVERIFY(!form.findChild<ArtView*>() || !form.findChild<ArtView*>()->isVisible());
    QTest::keyClick(form.Memo, Qt::Key_F2);
    auto* pane = form.findChild<ArtView*>();
    QVERIFY(pane && pane->isVisible());
    pane->finishReading();
    // Beside the text, to its right, the text keeping the keyboard.
    QVERIFY(pane->mapTo(&form, QPoint(0, 0)).x() >=
            form.Memo->mapTo(&form, QPoint(0, 0)).x() + form.Memo->width());
    QCOMPARE(QApplication::focusWidget(), form.Memo);
    // Both bytes after the colour sequence are full blocks, so row 0 holds 0xDB in columns 0 and
    // 1.
    QCOMPARE(pane->picture().screen().at(0, 1).glyph, std::uint8_t(0xDB));
    // Typing goes on in the text and the pane follows.
    QTest::keyClicks(form.Memo, "A");
    pane->finishReading();
    // The typed 'A' goes in before the escape sequence, as the last comparison shows, so it takes
    // cell 0,0.
    QCOMPARE(pane->picture().screen().at(0, 0).glyph, std::uint8_t('A'));
    QTest::keyClick(form.Memo, Qt::Key_F2);
    QVERIFY(!pane->isVisible());
    // Hiding the pane leaves the menus as they were, and the bytes differ from the start only by
    // the typed letter.
    QCOMPARE(menuTexts(form), menus);
    QCOMPARE(form.Memo->bytes(), "A" + art);
}

void AnsiWindowTest::ctrlEExportsThePicture() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Three lines give three rows, and the record's width of 40 sets the picture's column count.
    const std::string art = "\x1b[1;31mAB\r\nC\r\nD" + record("T", 0, 0);
    form.Memo->setBytes(art);
    form.Memo->setFocus();
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    {
        ModalDriver dialogs;
        dialogs.expectFileDialog(path);
        press(form, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
    }
    const QImage png(path);
    QVERIFY(!png.isNull());
    // 40 columns from the record, 3 rows, at the editor's multiple.
    const int scale = form.Memo->cellSize().height() / 16;
    QCOMPARE(png.size(), QSize(40 * 8, 3 * 16) * scale);
    // The first cell: bright red 'A' on black, nothing else.
    int red = 0;
    for (int y = 0; y < 16 * scale; ++y)
        for (int x = 0; x < 8 * scale; ++x) {
            // Setting the alpha byte makes the comparison the same whether or not the PNG has an
            // alpha channel.
            const QRgb p = png.pixel(x, y) | 0xFF000000u;
            // Bold red is the bright red 0xFF5555, and any other colour in the first cell fails
            // the test.
            QVERIFY(p == 0xFFFF5555u || p == 0xFF000000u);
            red += p == 0xFFFF5555u;
        }
    QVERIFY(red > 0);
    QCOMPARE(form.Memo->bytes(), art);
    // Cancelled: nothing written.
    QFile::remove(path);
    {
        ModalDriver dialogs;
        // An empty path answers the save dialog as a cancel.
        dialogs.expectFileDialog(QString());
        press(form, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(dialogs.pending(), 0);
    }
    QVERIFY(!QFile::exists(path));
}

void AnsiWindowTest::ctrlIShowsTheRecord() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // One pass with a record and one without, both in the same window with new bytes each time.
    for (const bool withRecord : {true, false}) {
        // The title's two bytes are CP437 shades, which the dialog shows as ░ and ▒.
        const std::string art = "\x1b[31mx" + (withRecord ? record("Blocks \xb0\xb1", 0, 1) : "");
        form.Memo->setBytes(art);
        form.Memo->setFocus();
        QStringList shown;
        bool sauce = false;
        {
            ModalDriver dialogs;
            dialogs.expect([&](QWidget* w) {
                sauce = qobject_cast<SauceDialog*>(w) != nullptr;
                for (QLabel* l : w->findChildren<QLabel*>())
                    shown << l->text();
                // Rejecting closes the dialog, so the key press returns and the driver counts the
                // dialog as handled.
                static_cast<QDialog*>(w)->reject();
            });
            press(form, Qt::Key_I, Qt::ControlModifier);
            QCOMPARE(dialogs.pending(), 0);
        }
        QVERIFY(sauce);
        if (withRecord) {
            QVERIFY(shown.contains(QStringLiteral("Blocks \u2591\u2592")));
            QVERIFY(shown.contains(QStringLiteral("2024-02-29")));
        } else {
            QCOMPARE(shown, QStringList{QStringLiteral("This document has no SAUCE record.")});
        }
        QCOMPARE(form.Memo->bytes(), art);
    }
}

void AnsiWindowTest::sauceFields() {
    // A comment block: the COMNT tag and one 64-byte line, whose 0x01 the dialog shows as ☺.
    std::string comment = "COMNT" + std::string("line \x01") + std::string(58, ' ');
    // The comment block sits just before the record, whose comment count is 1, and flags 0x13 give
    // the three bits named in the expected Flags text.
    const std::string file = "x" + comment + record("T\xdb", 1, 0x13);
    const std::optional<sauce::Record> r = sauce::readSauce(file);
    QVERIFY(r);
    const auto rows = saucedialog::fields(*r);
    QStringList labels, texts;
    for (const auto& [label, text] : rows)
        labels << label, texts << text;
    QCOMPARE(labels, (QStringList{"Title", "Author", "Group", "Date", "Data type", "File type",
                                  "Width", "Height", "Flags", "Font", "Comments"}));
    QCOMPARE(texts, (QStringList{QStringLiteral("T\u2588"), "Author", "Group", "2024-02-29",
                                 "Character", "ANSi", "40", "3",
                                 "00010011 (iCE colours, 8-pixel letters, square pixels)",
                                 "IBM VGA", QStringLiteral("line \u263A")}));
}

QTEST_MAIN(AnsiWindowTest)
#include "ansiwindow_test.moc"
