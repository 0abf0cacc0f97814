// The settings file: the 12-byte record, what the window shows for a given file, what a close
// writes, and a close whose write fails.
#include "Unit1a.h"
#include "application.h"
#include "asnobody.h"
#include "settings.h"
#include "testsupport.h"
#include "windowplacement.h"

#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

QByteArray record(int left, int top, int width, int height, int fontSize, int maximized,
                  int wordWrap, int reserved) {
    TWindowSettings s;
    s.Left = static_cast<std::int16_t>(left);
    s.Top = static_cast<std::int16_t>(top);
    s.Width = static_cast<std::int16_t>(width);
    s.Height = static_cast<std::int16_t>(height);
    s.FontSize = static_cast<std::uint8_t>(fontSize);
    s.Maximized = static_cast<std::uint8_t>(maximized);
    s.WordWrap = static_cast<std::uint8_t>(wordWrap);
    s.Reserved = static_cast<std::uint8_t>(reserved);
    const WindowSettingsBytes b = encodeWindowSettings(s);
    return QByteArray(b.data(), WindowSettingsSize);
}

TWindowSettings decode(const QByteArray& bytes) {
    WindowSettingsBytes b{};
    std::copy_n(bytes.constData(), WindowSettingsSize, b.begin());
    return decodeWindowSettings(b);
}

// The window of a first start: 800 x 600, centred on the 1280 x 1024 test screen.
const QRect centred(240, 212, 800, 600);

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { removePath(settingsPathBesideTest()); }
    void cleanup() { removePath(settingsPathBesideTest()); }

    void encoding_data();
    void encoding();
    void programFolder();
    void load_data();
    void load();
    void saveWindowState_data();
    void saveWindowState();
    void saveEditorValues_data();
    void saveEditorValues();
    void placeOnScreens_data();
    void placeOnScreens();
    void roundTripKeepsPlacementAndTwelfthByte_data();
    void roundTripKeepsPlacementAndTwelfthByte();
    void firstStartWritesZeroTwelfthByte();
    void fileLandsBesideExecutableNotInCurrentFolder();
    void userSettingsFile_data();
    void userSettingsFile();
    void foldersThatTakeNewFiles_data();
    void foldersThatTakeNewFiles();
    void whereTheSettingsLiveForAUserWhoMayNotWriteTheFolder_data();
    void whereTheSettingsLiveForAUserWhoMayNotWriteTheFolder();
    void failedSaveKeepsWindowOpenUntilMended();
    void failedWriteLeavesPreviousFileWhole();
    void writeWhereFolderRefusesNewFile_data();
    void writeWhereFolderRefusesNewFile();
};

// The record's layout: little-endian 16-bit signed bounds, then four single bytes.
void SettingsTest::encoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("maximized");
    QTest::addColumn<int>("wordWrap");
    QTest::addColumn<int>("reserved");
    QTest::newRow("design") << QByteArray::fromHex("13010000200358020a000000") << 275 << 0 << 800
                            << 600 << 10 << 0 << 0 << 0;
    QTest::newRow("negative, high bytes")
        << QByteArray::fromHex("50fbd4fe409c3412ff0102a5") << -1200 << -300 << -25536 << 0x1234
        << 255 << 1 << 2 << 0xa5;
    QTest::newRow("extremes") << QByteArray::fromHex("0080ff7fffff000080000000") << -32768 << 32767
                              << -1 << 0 << 128 << 0 << 0 << 0;
}

void SettingsTest::encoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fontSize);
    QFETCH(int, maximized);
    QFETCH(int, wordWrap);
    QFETCH(int, reserved);
    const TWindowSettings s = decode(bytes);
    QCOMPARE(s.Left, left);
    QCOMPARE(s.Top, top);
    QCOMPARE(s.Width, width);
    QCOMPARE(s.Height, height);
    QCOMPARE(int(s.FontSize), fontSize);
    QCOMPARE(int(s.Maximized), maximized);
    QCOMPARE(int(s.WordWrap), wordWrap);
    QCOMPARE(int(s.Reserved), reserved);
    const WindowSettingsBytes again = encodeWindowSettings(s);
    QCOMPARE(QByteArray(again.data(), WindowSettingsSize), bytes);
}

void SettingsTest::programFolder() {
    QCOMPARE(programFolderOf(QStringLiteral("/opt/scrivora/bin/scrivora")),
             QStringLiteral("/opt/scrivora/bin/"));
    QCOMPARE(programFolderOf(QStringLiteral("/scrivora")), QStringLiteral("/"));
    TForm1 form({});
    QCOMPARE(ProgramFolder, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    QCOMPARE(settingsFilePath(), settingsPathBesideTest());
}

// A settings file beside the program, and what the window shows for it.
void SettingsTest::load_data() {
    QTest::addColumn<QByteArray>("file"); // null: no file; "<dir>": a folder of that name
    QTest::addColumn<QRect>("normalGeometry");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("wordWrap");

    const QByteArray twelve = record(100, 50, 640, 480, 12, 0, 1, 0x5a);
    QTest::newRow("missing") << QByteArray() << centred << false << 10 << false;
    QTest::newRow("a folder") << QByteArray("<dir>") << centred << false << 10 << false;
    QTest::newRow("empty") << QByteArray("") << centred << false << 10 << false;
    QTest::newRow("11 bytes") << twelve.left(11) << centred << false << 10 << false;
    QTest::newRow("12 bytes") << twelve << QRect(100, 50, 640, 480) << false << 12 << true;
    QTest::newRow("13 bytes") << twelve + QByteArray(1, '\xee') << QRect(100, 50, 640, 480) << false
                              << 12 << true;
    QTest::newRow("maximized 1") << record(100, 50, 640, 480, 9, 1, 0, 0)
                                 << QRect(100, 50, 640, 480) << true << 9 << false;
    QTest::newRow("maximized 2") << record(100, 50, 640, 480, 9, 2, 0, 0)
                                 << QRect(100, 50, 640, 480) << false << 9 << false;
    QTest::newRow("negative left and top") << record(-1200, -300, 640, 480, 10, 0, 0, 0)
                                           << QRect(-1200, -300, 640, 480) << false << 10 << false;
    QTest::newRow("font size 255 is unsigned") << record(100, 50, 640, 480, 255, 0, 0, 0)
                                               << QRect(100, 50, 640, 480) << false << 255 << false;
    QTest::newRow("font size 0") << record(100, 50, 640, 480, 0, 0, 0, 0)
                                 << QRect(100, 50, 640, 480) << false << 0 << false;
    // Placement on today's screens: the primary at 0,0 and a second one to its left and above.
    QTest::newRow("partly off the screen stays as stored")
        << record(1000, 900, 640, 480, 10, 0, 0, 0) << QRect(1000, 900, 640, 480) << false << 10
        << false;
    QTest::newRow("off every screen: centred on the primary")
        << record(3000, 100, 640, 480, 10, 0, 0, 0) << QRect(320, 272, 640, 480) << false << 10
        << false;
    QTest::newRow("below every screen, maximized: centred")
        << record(100, 5000, 640, 480, 10, 1, 0, 0) << QRect(320, 272, 640, 480) << true << 10
        << false;
    QTest::newRow("larger than the screen: clamped in place")
        << record(100, 50, 32767, 32767, 10, 0, 0, 0) << QRect(100, 50, 1280, 1024) << false << 10
        << false;
    QTest::newRow("larger than the second screen: clamped to it")
        << record(-1200, -300, 5000, 600, 10, 0, 0, 0) << QRect(-1200, -300, 1280, 600) << false
        << 10 << false;
    QTest::newRow("off every screen and too wide: centred, clamped")
        << record(5000, 5000, 2000, 300, 10, 0, 0, 0) << QRect(0, 362, 1280, 300) << false << 10
        << false;
    // At and beyond the primary's top edge; the second screen, left of it and above, shows the
    // strip of a window stored left of the primary.
    QTest::newRow("top left corner")
        << record(0, 0, 640, 480, 10, 0, 0, 0) << QRect(0, 0, 640, 480) << false << 10 << false;
    QTest::newRow("a little above and left") << record(-40, -4, 640, 480, 10, 0, 0, 0)
                                             << QRect(-40, -4, 640, 480) << false << 10 << false;
    QTest::newRow("near the corner")
        << record(10, 10, 640, 480, 10, 0, 0, 0) << QRect(10, 10, 640, 480) << false << 10 << false;
    QTest::newRow("strip above both screens: centred")
        << record(100, -430, 640, 480, 10, 0, 0, 0) << QRect(320, 272, 640, 480) << false << 10
        << false;
    QTest::newRow("left of the primary, on the second")
        << record(-700, 100, 640, 480, 10, 0, 0, 0) << QRect(-700, 100, 640, 480) << false << 10
        << false;
    QTest::newRow("word wrap byte 2 counts as on")
        << record(100, 50, 640, 480, 10, 0, 2, 0) << QRect(100, 50, 640, 480) << false << 10
        << true;
}

void SettingsTest::load() {
    QFETCH(QByteArray, file);
    QFETCH(QRect, normalGeometry);
    QFETCH(bool, maximized);
    QFETCH(int, fontSize);
    QFETCH(bool, wordWrap);
    const QString path = settingsPathBesideTest();
    if (file == "<dir>")
        QVERIFY(QDir().mkpath(path));
    else if (!file.isNull())
        QVERIFY(writeBytes(path, file));

    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.isMaximized(), maximized);
    QCOMPARE(form.normalGeometry(), normalGeometry);
    if (maximized)
        QVERIFY(form.width() > normalGeometry.width()); // filling the screen
    else
        QCOMPARE(form.geometry(), normalGeometry);
    QCOMPARE(form.Memo->fontPointSize(), fontSize);
    QCOMPARE(form.Memo->wordWrap(), wordWrap);
    QCOMPARE(form.WordWrap1->isChecked(), wordWrap);
    const bool loaded = normalGeometry != centred;
    QCOMPARE(form.Placement,
             loaded ? TForm1::TPlacement::poDesigned : TForm1::TPlacement::poScreenCenter);
    // The load never creates the file, nor changes one.
    if (file.isNull())
        QVERIFY(!QFileInfo::exists(path));
    else if (file != "<dir>")
        QCOMPARE(readBytes(path), file);
    form.hide(); // no close: nothing is written
}

// What a close writes for the window's state: the normal bounds always, Maximized only for a
// window maximized now.
void SettingsTest::saveWindowState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("maximizedByte");
    QTest::newRow("normal") << int(Qt::WindowNoState) << 0;
    QTest::newRow("maximized") << int(Qt::WindowMaximized) << 1;
    QTest::newRow("minimized") << int(Qt::WindowMinimized) << 0;
    QTest::newRow("minimized from maximized")
        << int(Qt::WindowMinimized | Qt::WindowMaximized) << 0;
}

void SettingsTest::saveWindowState() {
    QFETCH(int, state);
    QFETCH(int, maximizedByte);
    TForm1 form({});
    form.setGeometry(300, 200, 640, 480);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.setWindowState(Qt::WindowStates(state));
    QTRY_COMPARE(int(form.windowState()), state);

    QVERIFY(form.close());
    const QByteArray bytes = readBytes(settingsPathBesideTest());
    QCOMPARE(bytes.size(), 12);
    const TWindowSettings s = decode(bytes);
    QCOMPARE(int(s.Maximized), maximizedByte);
    QCOMPARE(QRect(s.Left, s.Top, s.Width, s.Height), QRect(300, 200, 640, 480));
    // The window was put back into its normal state on the way.
    QCOMPARE(form.windowState(), Qt::WindowNoState);
}

// The editor's values as a close writes them, and as the next window shows them.
void SettingsTest::saveEditorValues_data() {
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("expectedBytes"); // bytes 4 to 10: width, height, font, max, wrap
    QTest::newRow("12 pt, wrap on")
        << 12 << true << QSize(640, 480) << QByteArray::fromHex("8002e0010c0001");
    QTest::newRow("300 pt stored as 44")
        << 300 << false << QSize(640, 480) << QByteArray::fromHex("8002e0012c0000");
    QTest::newRow("-1 pt stored as 255")
        << -1 << false << QSize(640, 480) << QByteArray::fromHex("8002e001ff0000");
    QTest::newRow("256 pt stored as 0")
        << 256 << false << QSize(640, 480) << QByteArray::fromHex("8002e001000000");
    // Past the 16 bits, the largest size they hold, never a wrapped one (-25536); the next
    // start makes that no larger than the screen.
    QTest::newRow("width 40000 stored as 32767")
        << 10 << false << QSize(40000, 480) << QByteArray::fromHex("ff7fe0010a0000");
    QTest::newRow("height 40000 stored as 32767")
        << 10 << false << QSize(480, 40000) << QByteArray::fromHex("e001ff7f0a0000");
}

void SettingsTest::saveEditorValues() {
    QFETCH(int, fontSize);
    QFETCH(bool, wordWrap);
    QFETCH(QSize, size);
    QFETCH(QByteArray, expectedBytes);
    {
        TForm1 form({});
        form.setGeometry(QRect(QPoint(10, 20), size));
        form.Memo->setFontPointSize(fontSize);
        form.Memo->setWordWrap(wordWrap);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), size);
        QVERIFY(form.close());
    }
    const QByteArray bytes = readBytes(settingsPathBesideTest());
    QCOMPARE(bytes.size(), 12);
    QCOMPARE(bytes.mid(4, 7).toHex(), expectedBytes.toHex());

    // The next window takes the values as they were stored.
    const TWindowSettings s = decode(bytes);
    TForm1 again({});
    QCOMPARE(again.Memo->fontPointSize(), int(s.FontSize));
    QCOMPARE(again.Memo->wordWrap(), wordWrap);
    QCOMPARE(again.WordWrap1->isChecked(), wordWrap);
    QCOMPARE(again.size(), size.boundedTo(QSize(1280, 1024)));
}

// Stored bounds on the screens there are now (available areas, the primary first): kept while
// a screen shows a piece of their top strip (24 rows) 40 columns wide, centred otherwise.
void SettingsTest::placeOnScreens_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    const QRect primary(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const QList<QRect> one{QRect(0, 0, 1280, 1024)};
    const QRect centredOnOne(320, 272, 640, 480);
    // At the screen's top edge and a little beyond it, as a window without a window manager,
    // with client-side decorations or from a file written on Windows is left.
    QTest::newRow("top left corner") << QRect(0, 0, 640, 480) << one << QRect(0, 0, 640, 480);
    QTest::newRow("a little above and left")
        << QRect(-40, -4, 640, 480) << one << QRect(-40, -4, 640, 480);
    QTest::newRow("near the corner") << QRect(10, 10, 640, 480) << one << QRect(10, 10, 640, 480);
    QTest::newRow("partly left of the screen")
        << QRect(-40, 10, 640, 480) << one << QRect(-40, 10, 640, 480);
    QTest::newRow("top strip above the screen: centred")
        << QRect(-40, -30, 640, 480) << one << centredOnOne;
    QTest::newRow("far beyond the screen: centred")
        << QRect(5000, 5000, 640, 480) << one << centredOnOne;
    QTest::newRow("left of the screen: centred")
        << QRect(-700, 100, 640, 480) << one << centredOnOne;
    QTest::newRow("one row of the strip shows")
        << QRect(-40, -23, 640, 480) << one << QRect(-40, -23, 640, 480);
    QTest::newRow("40 columns show on the left")
        << QRect(-600, 100, 640, 480) << one << QRect(-600, 100, 640, 480);
    QTest::newRow("39 columns show on the left: centred")
        << QRect(-601, 100, 640, 480) << one << centredOnOne;
    QTest::newRow("39 columns show on the right: centred")
        << QRect(1241, 100, 640, 480) << one << centredOnOne;
    QTest::newRow("a window 30 wide, all of it shows")
        << QRect(1250, 100, 30, 480) << one << QRect(1250, 100, 30, 480);
    QTest::newRow("only the strip shows, at the bottom")
        << QRect(10, 1070, 800, 600) << QList{primary} << QRect(10, 1070, 800, 600);
    QTest::newRow("below the bottom: centred")
        << QRect(10, 1080, 800, 600) << QList{primary} << QRect(560, 240, 800, 600);
    // Two screens side by side.
    QTest::newRow("on the primary")
        << QRect(10, 30, 800, 600) << QList{primary, right} << QRect(10, 30, 800, 600);
    QTest::newRow("across both") << QRect(1500, 30, 800, 600) << QList{primary, right}
                                 << QRect(1500, 30, 800, 600);
    QTest::newRow("top edge of the second screen")
        << QRect(1920, 0, 800, 600) << QList{primary, right} << QRect(1920, 0, 800, 600);
    QTest::newRow("beside the second screen's top, above it: centred on the primary")
        << QRect(2000, -30, 800, 600) << QList{primary, right} << QRect(560, 240, 800, 600);
    QTest::newRow("below the shorter second screen, beside the primary: centred")
        << QRect(2000, 1030, 800, 40) << QList{primary, right} << QRect(560, 520, 800, 40);
    QTest::newRow("just right of the primary: centred")
        << QRect(1920, 100, 800, 600) << QList{primary} << QRect(560, 240, 800, 600);
    QTest::newRow("on a monitor that is gone: centred on the primary")
        << QRect(2100, 100, 800, 600) << QList{primary} << QRect(560, 240, 800, 600);
    QTest::newRow("clamped to the screen that shows most of the strip")
        << QRect(1800, 10, 3000, 2000) << QList{primary, right} << QRect(1800, 10, 1280, 1024);
    QTest::newRow("off every screen, larger than the area beside a panel")
        << QRect(-4000, 0, 5000, 5000) << QList{QRect(0, 32, 1920, 1048)}
        << QRect(0, 32, 1920, 1048);
    QTest::newRow("negative size kept for the window's minimum")
        << QRect(10, 30, -25536, 480) << QList{primary} << QRect(10, 30, -25536, 480);
    QTest::newRow("no screen at all")
        << QRect(5000, 5000, 800, 600) << QList<QRect>{} << QRect(5000, 5000, 800, 600);
}

void SettingsTest::placeOnScreens() {
    QFETCH(QRect, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    QCOMPARE(::placeOnScreens(stored, screens), placed);
}

// Open, close, open again: the same place and size, and the twelfth byte as it was read; bounds
// the window could not take come back as the window had them.
void SettingsTest::roundTripKeepsPlacementAndTwelfthByte_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written"); // null: the same as the file
    QTest::newRow("normal") << record(100, 50, 640, 480, 12, 0, 1, 0x5a) << QByteArray();
    QTest::newRow("maximized") << record(120, 60, 700, 500, 10, 1, 0, 0xff) << QByteArray();
    QTest::newRow("negative position")
        << record(-1200, -300, 640, 480, 14, 0, 0, 0x01) << QByteArray();
    QTest::newRow("huge size") << record(100, 50, 32767, 32767, 10, 0, 0, 0)
                               << record(100, 50, 1280, 1024, 10, 0, 0, 0);
    QTest::newRow("off every screen")
        << record(-5000, 3000, 640, 480, 10, 1, 0, 0) << record(320, 272, 640, 480, 10, 1, 0, 0);
}

void SettingsTest::roundTripKeepsPlacementAndTwelfthByte() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    if (written.isNull())
        written = file;
    const QString path = settingsPathBesideTest();
    QVERIFY(writeBytes(path, file));
    for (int run = 0; run < 2; ++run) {
        TForm1 form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.close());
        QCOMPARE(readBytes(path).toHex(), written.toHex());
    }
}

void SettingsTest::firstStartWritesZeroTwelfthByte() {
    {
        // A run that loaded a file leaves its twelfth byte in the run's record...
        QVERIFY(writeBytes(settingsPathBesideTest(), record(100, 50, 640, 480, 12, 0, 1, 0x77)));
        TForm1 form({});
        QVERIFY(form.close());
        QCOMPARE(readBytes(settingsPathBesideTest()).at(11), '\x77');
    }
    // ...which a start without a file does not carry over.
    removePath(settingsPathBesideTest());
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.close());
    const QByteArray bytes = readBytes(settingsPathBesideTest());
    QCOMPARE(bytes.toHex(), record(240, 212, 800, 600, 10, 0, 0, 0).toHex());
}

void SettingsTest::fileLandsBesideExecutableNotInCurrentFolder() {
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    {
        TForm1 form({});
        QVERIFY(form.close());
    }
    QDir::setCurrent(before);
    QVERIFY(QFileInfo::exists(settingsPathBesideTest()));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("Scrivora.cfg"))));
}

// A close whose settings cannot be written shows the error and keeps the window open, in its
// normal state; each further close tries again.
// The per-user file, used when the program's folder may not be written (window_binary_test
// runs the program so, as another user).
void SettingsTest::userSettingsFile_data() {
    QTest::addColumn<QByteArray>("configHome"); // XDG_CONFIG_HOME; null: unset
    QTest::addColumn<QString>("expected");      // %1: HOME
    QTest::newRow("set") << QByteArray("/srv/cfg") << "/srv/cfg/Scrivora/Scrivora.cfg";
    QTest::newRow("unset") << QByteArray() << "%1/.config/Scrivora/Scrivora.cfg";
    QTest::newRow("empty") << QByteArray("") << "%1/.config/Scrivora/Scrivora.cfg";
    QTest::newRow("relative, so invalid")
        << QByteArray("cfg") << "%1/.config/Scrivora/Scrivora.cfg";
}

void SettingsTest::userSettingsFile() {
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    const QByteArray oldHome = qgetenv("HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/someone");
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    const QString path = userSettingsFilePath();
    qputenv("HOME", oldHome);
    if (hadConfigHome)
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(path, expected.arg("/home/someone"));
}

// Folders the program's user may write, or whose trouble is not one of permission: the settings
// stay beside the program, and a failing write reports the trouble as before.
void SettingsTest::foldersThatTakeNewFiles_data() {
    QTest::addColumn<QString>("folder"); // %1: a temporary folder holding a file "f"
    QTest::newRow("a folder") << "%1";
    QTest::newRow("missing") << "%1/missing";
    QTest::newRow("a path through a file") << "%1/f";
}

void SettingsTest::foldersThatTakeNewFiles() {
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("f"), "x"));
    QVERIFY(!folderRefusesNewFiles(folder.arg(dir.path())));
}

// The program's folder is root's and may not be written by `nobody`, who runs the program: the
// settings go to the per-user file, unless a Scrivora.cfg beside the program opens for
// reading and writing.
void SettingsTest::whereTheSettingsLiveForAUserWhoMayNotWriteTheFolder_data() {
    QTest::addColumn<int>("besideMode"); // -1: no file beside the program
    QTest::addColumn<bool>("besideUsed");
    QTest::newRow("no file beside the program") << -1 << false;
    QTest::newRow("a file the user may write") << 0666 << true;
    QTest::newRow("a file the user may only read") << 0644 << false;
}

void SettingsTest::whereTheSettingsLiveForAUserWhoMayNotWriteTheFolder() {
    QFETCH(int, besideMode);
    QFETCH(bool, besideUsed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString beside = folder.filePath(QStringLiteral("Scrivora.cfg"));
    if (besideMode >= 0) {
        QVERIFY(writeBytes(beside, record(100, 50, 640, 480, 12, 0, 1, 0x5a)));
        QCOMPARE(::chmod(QFile::encodeName(beside).constData(), mode_t(besideMode)), 0);
    }
    const QString previousFolder = ProgramFolder;
    ProgramFolder = folder.path() + QLatin1Char('/');
    const int result = asnobody::run([&] {
        if (!folderRefusesNewFiles(ProgramFolder))
            return 3;
        const QString path = settingsFilePath();
        return path == beside ? 1 : path == userSettingsFilePath() ? 2 : 4;
    });
    const bool refusedAsRoot = folderRefusesNewFiles(ProgramFolder);
    const QString pathAsRoot = settingsFilePath();
    ProgramFolder = previousFolder;
    if (result == asnobody::kCannotDropRoot)
        QSKIP("cannot run a child process as nobody here");
    QCOMPARE(result, besideUsed ? 1 : 2);
    // Root may write the folder: beside the program, as always.
    QVERIFY(!refusedAsRoot);
    QCOMPARE(pathAsRoot, beside);
}

void SettingsTest::failedSaveKeepsWindowOpenUntilMended() {
    const QString path = settingsPathBesideTest();
    TForm1 form({});
    form.setGeometry(300, 200, 640, 480);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(form.isMaximized());
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be

    ModalDriver dialogs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto seen = dialogs.expectMessage();
        QVERIFY(!form.close());
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("Scrivora"));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->text, QStringLiteral("Cannot create file %1.").arg(path));
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowState(), Qt::WindowNoState);
        QCOMPARE(form.windowTitle(), QStringLiteral("Scrivora"));
    }

    removePath(path);
    auto seen = dialogs.expectMessage();
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QVERIFY(!seen->shown);
    // Written after the window was restored: the normal bounds, and not maximized any more.
    QCOMPARE(readBytes(path).left(10).toHex(),
             record(300, 200, 640, 480, 10, 0, 0, 0).left(10).toHex());
}

// The write is atomic: when it fails half-way, the previous file is left as it was.
void SettingsTest::failedWriteLeavesPreviousFileWhole() {
    const QString path = settingsPathBesideTest();
    const QByteArray previous = record(100, 50, 640, 480, 12, 0, 1, 0x5a);
    QVERIFY(writeBytes(path, previous));
    TForm1 form({});
    form.Memo->setFontPointSize(20);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // No file of more than 5 bytes may be written now.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 5;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    ModalDriver dialogs;
    auto seen = dialogs.expectMessage();
    const bool closed = form.close();
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!closed);
    QVERIFY(seen->shown);
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(readBytes(path).toHex(), previous.toHex());
    QCOMPARE(QDir(QCoreApplication::applicationDirPath())
                 .entryList({QStringLiteral("Scrivora.cfg*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Scrivora.cfg")}); // no half-written copy left behind

    QVERIFY(form.close());
    QCOMPARE(int(decode(readBytes(path)).FontSize), 20);
}

// A program folder its user may not write refuses the new file of the atomic write: a
// Scrivora.cfg there that the user may write is written in place, and a short write is the
// same error as ever. The writes run as `nobody`; the folder and the file belong to root.
void SettingsTest::writeWhereFolderRefusesNewFile_data() {
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("sizeLimit"); // 0: none
    QTest::addColumn<bool>("written");
    QTest::newRow("file writable") << 0666 << 0 << true;
    QTest::newRow("file writable, short write") << 0666 << 5 << false;
    QTest::newRow("file read-only") << 0644 << 0 << false;
}

void SettingsTest::writeWhereFolderRefusesNewFile() {
    QFETCH(int, fileMode);
    QFETCH(int, sizeLimit);
    QFETCH(bool, written);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString path = folder.filePath(QStringLiteral("Scrivora.cfg"));
    const QByteArray previous = record(100, 50, 640, 480, 12, 0, 1, 0x5a);
    QVERIFY(writeBytes(path, previous));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    const QByteArray next = record(-20, 30, 1024, 700, 16, 1, 0, 0xa5);
    WindowSettingsBytes bytes{};
    std::copy_n(next.constData(), WindowSettingsSize, bytes.begin());
    // Written in place, the old bytes are kept meanwhile in nobody's own folder.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QCOMPARE(::chown(QFile::encodeName(config.path()).constData(), 65534, 65534), 0);

    const int result = asnobody::run([&] {
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);
        if (sizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limited{rlim_t(sizeLimit), rlim_t(sizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        try {
            writeSettingsFile(path, bytes);
            return 0;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()) == "Cannot create file " + path ? 1 : 2;
        }
    });
    if (result == asnobody::kCannotDropRoot)
        QSKIP("cannot run a child process as nobody here");
    QCOMPARE(result, written ? 0 : 1);
    if (written)
        QCOMPARE(readBytes(path).toHex(), next.toHex());
    else if (sizeLimit == 0)
        QCOMPARE(readBytes(path).toHex(), previous.toHex());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Scrivora.cfg")});
}

int main(int argc, char** argv) {
    // The primary screen, and a second one to its left and above.
    useOffscreenScreens({QRect(0, 0, 1280, 1024), QRect(-1280, -400, 1280, 1024)});
    QApplication app(argc, argv);
    InitializeApplication();
    SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "settings_test.moc"
