// The main window's design: the menus as tabled, each entry running its own command, the
// window's first state, the application's identity and platform, the default error handler's
// box, the context menu, and the repaint on resize. (The Edit entries' commands and the
// shortcuts' rules are tested with their commands, in editcommands.)
#include "Unit1a.h"
#include "application.h"
#include "scrivoraerror.h"
#include "testsupport.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <new>

using namespace testsupport;

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { removePath(settingsPathBesideTest()); }
    void cleanup() { removePath(settingsPathBesideTest()); }

    void menuEntries_data();
    void menuEntries();
    void entryRunsItsCommand_data();
    void entryRunsItsCommand();
    void menuBarAndCounts();
    void firstState();
    void applicationIdentity();
    void menuOverflowButtonIcon();
    void platformForPlacement_data();
    void platformForPlacement();
    void errorBox_data();
    void errorBox();
    void errorFromMenuEntryIsShownAndProgramGoesOn();
    void contextMenuOnRequest();
    void resizeRepaintsEditorAtOnce();
};

// One row per menu entry, in menu order: where it is, its name, its caption ("-" for a
// separator), shortcut, and its first enabled state. (Only WordWrap1 can carry a check mark;
// firstState checks that it starts without one.)
void WindowTest::menuEntries_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");

    struct Row {
        const char* menu;
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    };
    const QKeySequence none;
    const Row rows[] = {
        {"File1", "New1", "New               ", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {"File1", "Rpen1", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O), true},
        {"File1", "Save1", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {"File1", "SaveAs1", "Save As...", none, true},
        {"File1", "N1", "-", none, true},
        {"File1", "Print1", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), true},
        {"File1", "N2", "-", none, true},
        {"File1", "Exit1", "Exit", none, true},
        {"Edit1", "Undo1", "Undo           ", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {"Edit1", "N3", "-", none, true},
        {"Edit1", "Cut1", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), false},
        {"Edit1", "Copy1", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), false},
        {"Edit1", "Paste1", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), false},
        {"Edit1", "Delete1", "Delete", QKeySequence(Qt::Key_Delete), false},
        {"Edit1", "N4", "-", none, true},
        {"Edit1", "SelectAll1", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A), true},
        {"Format1", "WordWrap1", "Word Wrap", none, true},
        {"Format1", "N7", "-", none, true},
        {"Format1", "SetFontSize1", "Font Size...", none, true},
        {"About1", "Changelog1", "Changelog", none, true},
        {"About1", "N8", "About Scrivora", none, true},
        {"About1", "Vista1", "Vista", none, true},
        {"PopupMenu1", "Undo2", "Undo", none, false},
        {"PopupMenu1", "N5", "-", none, false},
        {"PopupMenu1", "Cut2", "Cut", none, false},
        {"PopupMenu1", "Copy2", "Copy", none, false},
        {"PopupMenu1", "Paste2", "Paste", none, false},
        {"PopupMenu1", "Delete2", "Delete", none, false},
        {"PopupMenu1", "N6", "-", none, true},
        {"PopupMenu1", "SelectAll2", "Select All", none, true},
    };
    QString lastMenu;
    int index = 0;
    for (const Row& r : rows) {
        const QString menu = QString::fromLatin1(r.menu);
        index = menu == lastMenu ? index + 1 : 0;
        lastMenu = menu;
        QTest::newRow(r.name) << menu << index << QString::fromLatin1(r.name)
                              << QString::fromLatin1(r.caption) << r.shortcut << r.enabled;
    }
}

void WindowTest::menuEntries() {
    QFETCH(QString, menu);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabled);

    TForm1 form({});
    auto* m = form.findChild<QMenu*>(menu);
    QVERIFY(m);
    QVERIFY(index < m->actions().size());
    QAction* entry = m->actions().at(index);
    QCOMPARE(entry->objectName(), name);
    // The member of that name is this very entry.
    QCOMPARE(form.findChild<QAction*>(name), entry);
    if (caption == QLatin1String("-")) {
        QVERIFY(entry->isSeparator());
    } else {
        QVERIFY(!entry->isSeparator());
        QCOMPARE(entry->text(), caption);
    }
    QCOMPARE(entry->shortcut(), shortcut);
    QCOMPARE(entry->isEnabled(), enabled);
}

// What a user sees when choosing each entry of the File, Format and Help menus: the entry is
// bound to its own command, not merely present.
void WindowTest::entryRunsItsCommand_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("seen");

    QTest::newRow("New") << "New1"
                         << "text emptied, no name";
    QTest::newRow("Open") << "Rpen1"
                          << "file dialog: open";
    QTest::newRow("Save with a name") << "Save1"
                                      << "saved";
    QTest::newRow("Save As") << "SaveAs1"
                             << "file dialog: save";
    QTest::newRow("Exit") << "Exit1"
                          << "closed";
    QTest::newRow("Word Wrap") << "WordWrap1"
                               << "wrapped";
    QTest::newRow("Font Size") << "SetFontSize1"
                               << "input: 10";
    QTest::newRow("Changelog") << "Changelog1"
                               << "message: v1.0.2";
    QTest::newRow("About") << "N8"
                           << "message: Scrivora 1.0.2";
    QTest::newRow("Vista") << "Vista1"
                           << "message: on VISTA";
}

void WindowTest::entryRunsItsCommand() {
    QFETCH(QString, entry);
    QFETCH(QString, seen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("named.txt"));
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Memo->setBytes("some text");
    CurrentFileName = file;

    // A dialog is described by its kind and what it shows, then closed.
    QString what;
    ModalDriver dialogs;
    dialogs.expect([&](QWidget* w) {
        if (auto* fd = qobject_cast<QFileDialog*>(w))
            what = fd->acceptMode() == QFileDialog::AcceptOpen ? "file dialog: open"
                                                               : "file dialog: save";
        else if (auto* box = qobject_cast<QMessageBox*>(w))
            what = "message: " + box->text();
        else if (auto* input = qobject_cast<QInputDialog*>(w))
            what = "input: " + input->textValue();
        else
            what = QString::fromLatin1(w->metaObject()->className());
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    QAction* action = form.findChild<QAction*>(entry);
    QVERIFY(action);
    action->trigger(); // a dialog runs and is closed within

    if (what.isEmpty()) {
        if (form.Memo->bytes().empty() && CurrentFileName.isEmpty())
            what = QStringLiteral("text emptied, no name");
        else if (readBytes(file) == QByteArray("some text"))
            what = QStringLiteral("saved");
        else if (!form.isVisible())
            what = QStringLiteral("closed");
        else if (form.Memo->wordWrap())
            what = QStringLiteral("wrapped");
    }
    QVERIFY2(what.startsWith(seen), qPrintable(what));
    QCOMPARE(dialogs.unexpected(), QString());
    CurrentFileName.clear();
}

void WindowTest::menuBarAndCounts() {
    TForm1 form({});
    QCOMPARE(form.menuBar(), form.MainMenu);
    QStringList titles;
    for (QAction* a : form.MainMenu->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"File", "Edit", "Format", "Help"}));
    QCOMPARE(form.MainMenu->actions().at(3)->menu(), form.About1);
    // Nothing beyond the tabled entries.
    QCOMPARE(form.File1->actions().size(), 8);
    QCOMPARE(form.Edit1->actions().size(), 8);
    QCOMPARE(form.Format1->actions().size(), 3);
    QCOMPARE(form.About1->actions().size(), 3);
    QCOMPARE(form.PopupMenu1->actions().size(), 8);
    QVERIFY(form.WordWrap1->isCheckable());
}

void WindowTest::firstState() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Scrivora"));
    QCOMPARE(form.windowHandle()->title(), QStringLiteral("Scrivora"));
    // 800 x 600, centred on the screen, not maximized.
    QCOMPARE(form.size(), QSize(800, 600));
    const QRect screen = form.screen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1280, 1024));
    QCOMPARE(form.geometry().center(), screen.center());
    QVERIFY(!form.isMaximized());
    QCOMPARE(form.Placement, TForm1::TPlacement::poScreenCenter);

    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.palette().color(QPalette::Window), QColor(0x00, 0x00, 0x80));

    // The editor fills the client area below the menu bar.
    QCOMPARE(form.centralWidget(), form.Memo);
    QCOMPARE(form.Memo->geometry(), QRect(0, form.MainMenu->height(), form.width(),
                                          form.height() - form.MainMenu->height()));
    QCOMPARE(form.Memo->contextMenuPolicy(), Qt::CustomContextMenu);
    // Typing goes to the editor from the start.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Memo));
    QVERIFY(!form.Memo->wordWrap());
    QCOMPARE(form.Memo->fontPointSize(), 10);
    QVERIFY(!form.WordWrap1->isChecked());

    // The probe and the stash are never seen and never take the focus.
    for (const char* name : {"Memo1", "Memo3"}) {
        QObject* hidden = form.findChild<QObject*>(QLatin1String(name));
        QVERIFY2(hidden, name);
        if (auto* w = qobject_cast<QWidget*>(hidden)) {
            QVERIFY(!w->isVisible());
            QVERIFY(!w->isEnabled());
        }
    }
    QCOMPARE(form.findChild<QObject*>("Memo1"), static_cast<QObject*>(form.Memo1));
    QCOMPARE(form.findChild<QObject*>("Memo3"), static_cast<QObject*>(form.Memo3));

    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.Timer1->interval(), 250);
    QVERIFY(!form.Timer1->isSingleShot());

    // The file dialogs exist only while they run: nothing of them, their file-system models
    // included, is built with the window.
    QVERIFY(form.findChildren<QFileDialog*>().isEmpty());
    QVERIFY(form.findChildren<QFileSystemModel*>().isEmpty());
    QCOMPARE(form.OpenDialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(form.SaveDialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(CurrentFileName.isEmpty());
}

void WindowTest::applicationIdentity() {
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.0.2.0"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Scrivora"));
    TForm1 form({});
    const QIcon icon = form.windowIcon();
    QCOMPARE(icon.availableSizes(QIcon::Normal), (QList<QSize>{{16, 16}, {32, 32}}));
    QCOMPARE(icon.availableSizes(QIcon::Disabled), (QList<QSize>{{16, 16}, {32, 32}}));
    // Each of the four images is drawn, and the greyed ones differ from the others.
    const QImage normal16 = icon.pixmap(16, QIcon::Normal).toImage();
    const QImage disabled16 = icon.pixmap(16, QIcon::Disabled).toImage();
    QVERIFY(!normal16.isNull());
    QVERIFY(normal16 != disabled16);
    QCOMPARE(icon.pixmap(32).size(), QSize(32, 32));
}

// In a window too narrow for its menus, the menu bar's overflow button shows the style's own
// icon (which the application's style reads only when the button first needs it).
void WindowTest::menuOverflowButtonIcon() {
    TForm1 form({});
    // The menu bar's one button of its own: the overflow button.
    auto* button = form.MainMenu->findChild<QToolButton*>();
    QVERIFY(button);
    form.resize(90, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(button->isVisible());

    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    const QImage expected = style->baseStyle()
                                ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                                .pixmap(16)
                                .toImage();
    QVERIFY(!expected.isNull());
    QCOMPARE(button->icon().pixmap(16).toImage(), expected);
    QCOMPARE(button->icon().actualSize(QSize(64, 64)),
             style->baseStyle()
                 ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                 .actualSize(QSize(64, 64)));
}

// Which platform the program asks for, given the session (null: variable not set).
void WindowTest::platformForPlacement_data() {
    QTest::addColumn<QByteArray>("chosen"); // QT_QPA_PLATFORM
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("result");
    const QByteArray unset;
    QTest::newRow("X session") << unset << unset << QByteArray("x11") << QByteArray(":0") << unset;
    QTest::newRow("Wayland with XWayland")
        << unset << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << QByteArray("xcb");
    QTest::newRow("Wayland session type only")
        << unset << unset << QByteArray("wayland") << QByteArray(":1") << QByteArray("xcb");
    QTest::newRow("Wayland without XWayland")
        << unset << QByteArray("wayland-0") << QByteArray("wayland") << unset << unset;
    QTest::newRow("user's choice stands")
        << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray(":0") << QByteArray("wayland");
    QTest::newRow("no session at all") << unset << unset << unset << unset << unset;
}

void WindowTest::platformForPlacement() {
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, result);
    const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"};
    const QByteArray values[] = {chosen, waylandDisplay, sessionType, display};
    QByteArray saved[4];
    bool wasSet[4];
    for (int i = 0; i < 4; ++i) {
        wasSet[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
        if (values[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], values[i]);
    }
    preferPlaceablePlatform();
    const bool set = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray now = qgetenv("QT_QPA_PLATFORM");
    for (int i = 0; i < 4; ++i) {
        if (wasSet[i])
            qputenv(names[i], saved[i]);
        else
            qunsetenv(names[i]);
    }
    QCOMPARE(set, !result.isNull());
    QCOMPARE(now, result.isNull() ? QByteArray() : result);
}

// The text of the default error handler's box, with the full-stop rule: a full stop is
// appended when the message's last character sorts after ".". (The box itself is checked in
// errorFromMenuEntryIsShownAndProgramGoesOn.)
void WindowTest::errorBox_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot open file /tmp/x"
                            << "Cannot open file /tmp/x.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("slash sorts after") << "Cannot create file /tmp/"
                                       << "Cannot create file /tmp/.";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("question mark sorts after") << "Why?"
                                               << "Why?.";
    QTest::newRow("exclamation sorts before") << "Stop!"
                                              << "Stop!";
    QTest::newRow("comma sorts before") << "a,"
                                        << "a,";
    QTest::newRow("hyphen sorts before") << "a-"
                                         << "a-";
    QTest::newRow("trailing blank") << "gap "
                                    << "gap ";
    QTest::newRow("quote sorts before") << "'x' is bad\""
                                        << "'x' is bad\"";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Fehler: Datei \u00fc")
                               << QString::fromUtf8("Fehler: Datei \u00fc.");
    QTest::newRow("markup stays text") << "<b>bold</b>"
                                       << "<b>bold</b>.";
    QTest::newRow("empty") << ""
                           << "";
}

void WindowTest::errorBox() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TForm1 form({});
    form.show();
    ModalDriver dialogs;
    auto seen = dialogs.expectMessage();
    const bool completed = form.dispatch([&] { throw ScrivoraError(message.toStdString()); });
    QVERIFY(!completed);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, shown);
}

void WindowTest::errorFromMenuEntryIsShownAndProgramGoesOn() {
    TForm1 form({});
    form.show();
    // Any kind of error a handler lets through reaches the box, not Qt: a message box
    // captioned "Scrivora", with the stop icon and one OK button.
    ModalDriver dialogs;
    auto seen = dialogs.expectMessage();
    QVERIFY(!form.dispatch([] { throw std::bad_alloc(); }));
    QVERIFY(seen->shown);
    QCOMPARE(seen->className, QStringLiteral("QMessageBox"));
    QCOMPARE(seen->title, QStringLiteral("Scrivora"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen->buttonCount, 1);
    QVERIFY(!seen->text.isEmpty());

    seen = dialogs.expectMessage();
    QVERIFY(!form.dispatch([] { throw 42; }));
    QVERIFY(seen->shown);

    // A handler that completes shows nothing.
    seen = dialogs.expectMessage();
    bool ran = false;
    QVERIFY(form.dispatch([&] { ran = true; }));
    QVERIFY(ran);
    QTest::qWait(30);
    QVERIFY(!seen->shown);
    QVERIFY(form.isVisible());
}

void WindowTest::contextMenuOnRequest() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.PopupMenu1->isVisible());
    emit form.Memo->customContextMenuRequested(QPoint(20, 30));
    QTRY_VERIFY(form.PopupMenu1->isVisible());
    const QPoint expected = form.Memo->viewport()->mapToGlobal(QPoint(20, 30));
    QVERIFY((form.PopupMenu1->pos() - expected).manhattanLength() <= 2);
    form.PopupMenu1->hide();
}

// FormResize repaints the editor within the resize itself, not later from the event loop.
void WindowTest::resizeRepaintsEditorAtOnce() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    form.Memo->viewport()->installEventFilter(&counter);
    for (const QSize size : {QSize(640, 480), QSize(700, 500), QSize(900, 650)}) {
        const int before = counter.paints;
        form.resize(size);
        QCOMPARE(form.size(), size);
        QVERIFY2(counter.paints > before, "the editor was not repainted during the resize");
    }
    // And FormResize on its own paints at once.
    const int before = counter.paints;
    form.FormResize();
    QVERIFY(counter.paints > before);
}

int main(int argc, char** argv) {
    useOffscreenScreen(1280, 1024);
    QApplication app(argc, argv);
    InitializeApplication();
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
