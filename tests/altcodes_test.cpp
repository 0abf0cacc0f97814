// Byte codes typed with Alt on the numeric pad, in the editor and in the find field, with the
// pad known by the native key as X11 and Wayland report it: on Wayland Qt sets no keypad
// modifier, so the keysym (KP_1, or KP_End with Num Lock off) is all that tells the pad's 1
// from the row of digits or the End key. The events are made here with their keysyms; real
// keys through a compositor are typed in session_wayland. Runs offscreen, and on Wayland
// (QT_QPA_PLATFORM=wayland) in the session that scripts/test starts.
#include "dosglyphs.h"
#include "dostextedit.h"
#include "findbar.h"
#include "keypad.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// One key as a platform delivers it: Qt's key and modifiers, and the native keysym.
struct Key {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 keysym;
};

// The pad's 1 with Num Lock on and off, a digit of the main row, and the arrow beside the pad,
// each as X11 reports it (with the keypad modifier) and as Wayland does (without).
constexpr quint32 KP_1 = 0xFFB1, KP_End = 0xFF9C, KP_Begin = 0xFF9D, KP_Insert = 0xFF9E,
                  KP_9 = 0xFFB9, KP_Prior = 0xFF9A, Main_1 = 0x31, End = 0xFF57;

void send(QWidget* w, QEvent::Type type, const Key& k) {
    QKeyEvent e(type, k.qtKey, k.modifiers, 0, k.keysym, 0);
    QApplication::sendEvent(w, &e);
}

// Holds Alt, presses the keys (each with Alt), lets Alt go.
void typeAltCode(QWidget* w, const QList<Key>& keys) {
    send(w, QEvent::KeyPress, {Qt::Key_Alt, Qt::AltModifier, 0xFFE9});
    for (Key k : keys) {
        k.modifiers |= Qt::AltModifier;
        send(w, QEvent::KeyPress, k);
        send(w, QEvent::KeyRelease, k);
    }
    send(w, QEvent::KeyRelease, {Qt::Key_Alt, Qt::NoModifier, 0xFFE9});
}

} // namespace

Q_DECLARE_METATYPE(Key)

class AltCodesTest : public QObject {
    Q_OBJECT

private slots:
    void padDigitByNativeKey_data() {
        QTest::addColumn<Key>("key");
        QTest::addColumn<int>("digit");
        const auto pad = Qt::KeypadModifier;
        const auto none = Qt::NoModifier;
        // clang-format off
        QTest::newRow("X11: KP_1")                  << Key{Qt::Key_1, pad, KP_1} << 1;
        QTest::newRow("Wayland: KP_1")              << Key{Qt::Key_1, none, KP_1} << 1;
        QTest::newRow("Wayland: KP_9")              << Key{Qt::Key_9, none, KP_9} << 9;
        QTest::newRow("Wayland, Num Lock off: KP_End is 1")   << Key{Qt::Key_End, none, KP_End} << 1;
        QTest::newRow("Wayland, Num Lock off: KP_Begin is 5") << Key{Qt::Key_Clear, none, KP_Begin} << 5;
        QTest::newRow("Wayland, Num Lock off: KP_Insert is 0") << Key{Qt::Key_Insert, none, KP_Insert} << 0;
        QTest::newRow("Wayland, Num Lock off: KP_Prior is 9") << Key{Qt::Key_PageUp, none, KP_Prior} << 9;
        QTest::newRow("the main row's 1")           << Key{Qt::Key_1, none, Main_1} << -1;
        QTest::newRow("the End key beside the pad") << Key{Qt::Key_End, none, End} << -1;
        // Without a native key (a synthesized event), Qt's keypad modifier decides.
        QTest::newRow("no native key, keypad 1")    << Key{Qt::Key_1, pad, 0} << 1;
        QTest::newRow("no native key, keypad End")  << Key{Qt::Key_End, pad, 0} << 1;
        QTest::newRow("no native key, 1")           << Key{Qt::Key_1, none, 0} << -1;
        // clang-format on
    }

    void padDigitByNativeKey() {
        QFETCH(Key, key);
        QFETCH(int, digit);
        const QKeyEvent e(QEvent::KeyPress, key.qtKey, key.modifiers, 0, key.keysym, 0);
        QCOMPARE(keypadDigit(&e), digit);
        const QKeyEvent withAlt(QEvent::KeyPress, key.qtKey, key.modifiers | Qt::AltModifier, 0,
                                key.keysym, 0);
        QCOMPARE(altPadDigit(&withAlt), digit);
        const QKeyEvent withCtrl(QEvent::KeyPress, key.qtKey,
                                 key.modifiers | Qt::AltModifier | Qt::ControlModifier, 0,
                                 key.keysym, 0);
        QCOMPARE(altPadDigit(&withCtrl), -1);
    }

    // The same codes typed into the editor and into the find field: the editor inserts the
    // byte, the field its glyph (which the search maps back to that byte).
    void typesTheByte_data() {
        QTest::addColumn<QList<Key>>("keys");
        QTest::addColumn<QByteArray>("bytes");
        const auto none = Qt::NoModifier;
        auto digit = [none](int d) { return Key{Qt::Key_0 + d, none, 0xFFB0u + quint32(d)}; };
        QTest::newRow("132 is \xE4 (0x84), Wayland")
            << QList<Key>{digit(1), digit(3), digit(2)} << QByteArray("\x84");
        QTest::newRow("Num Lock off: End, Down, Right is 126")
            << QList<Key>{{Qt::Key_End, none, KP_End},
                          {Qt::Key_Down, none, 0xFF99},
                          {Qt::Key_Right, none, 0xFF98}}
            << QByteArray("\x7E");
        QTest::newRow("X11: 219 with the keypad modifier")
            << QList<Key>{{Qt::Key_2, Qt::KeypadModifier, 0xFFB2},
                          {Qt::Key_1, Qt::KeypadModifier, KP_1},
                          {Qt::Key_9, Qt::KeypadModifier, KP_9}}
            << QByteArray("\xDB");
        QTest::newRow("the main row's digits are no code")
            << QList<Key>{{Qt::Key_6, none, 0x36}, {Qt::Key_5, none, 0x35}} << QByteArray();
    }

    void typesTheByte() {
        QFETCH(QList<Key>, keys);
        QFETCH(QByteArray, bytes);
        QMainWindow window;
        auto* edit = new DosTextEdit(&window);
        window.setCentralWidget(edit);
        FindBar bar(
            edit,
            [](const std::function<void()>& f) {
                f();
                return true;
            },
            &window);
        window.show();

        edit->setBytes("ab");
        edit->setSelection(1, 1);
        typeAltCode(edit, keys);
        QCOMPARE(QByteArray::fromStdString(edit->bytes()), "a" + bytes + "b");

        bar.open();
        typeAltCode(bar.field(), keys);
        QString glyphs;
        for (const char b : bytes)
            glyphs += QChar(char16_t(dosglyphs::toUnicode(std::uint8_t(b))));
        QCOMPARE(bar.field()->text(), glyphs);
        if (!bytes.isEmpty()) { // and the search finds the byte
            edit->setSelection(0, 0);
            bar.findNext();
            QTRY_VERIFY(!bar.searching());
            QCOMPARE(edit->selectionStart(), Position(1));
            QCOMPARE(edit->selectionLength(), Position(bytes.size()));
        }
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "wayland") {
        const QByteArray socket = qgetenv("SCRIVORA_WAYLAND_DISPLAY");
        if (socket.isEmpty()) {
            std::puts("SKIP: needs the Wayland session of scripts/test (SCRIVORA_WAYLAND_DISPLAY)");
            return 77;
        }
        qputenv("WAYLAND_DISPLAY", socket);
    }
    QApplication app(argc, argv);
    AltCodesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "altcodes_test.moc"
