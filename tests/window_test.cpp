// The main window as a user meets it: the menus' entries in order, each entry and each File
// key running its own command, the window's first state, the application's identity and
// platform, the default error handler's box, the context menu, and the repaint on resize.
// (The Edit entries' commands and keys are tested with their commands, in editcommands.)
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
    void menuBar();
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

// What a user sees in each menu when the window opens: the entries in order ("-" for a
// separator, which is greyed in the context menu), each as enabled or greyed ("*" before
// the caption: greyed). What the shortcuts do is seen by pressing them: the File keys in
// entryRunsItsCommand, the Edit keys in editcommands.
void WindowTest::menuEntries_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("File")
        << "File"
        << QStringList{
               "New               ", "Open...", "Save", "Save As...", "-", "Print", "-", "Exit"};
    QTest::newRow("Edit") << "Edit"
                          << QStringList{"*Undo           ", "-",       "*Cut", "*Copy",
                                         "*Paste",           "*Delete", "-",    "Select All"};
    QTest::newRow("Format") << "Format" << QStringList{"Word Wrap", "-", "Font Size..."};
    QTest::newRow("Help") << "Help" << QStringList{"Changelog", "About Scrivora", "Vista"};
    QTest::newRow("context menu") << "" << QStringList{"*Undo",  "*-",      "*Cut", "*Copy",
                                                       "*Paste", "*Delete", "-",    "Select All"};
}

void WindowTest::menuEntries() {
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);

    TForm1 form({});
    // A menu of the menu bar by its title, or the editor's context menu.
    QMenu* m = form.PopupMenu1;
    for (QAction* a : form.menuBar()->actions())
        if (a->text() == menu)
            m = a->menu();
    QVERIFY(m);
    QStringList seen;
    for (QAction* entry : m->actions())
        seen << QString(entry->isEnabled() ? "" : "*") +
                    (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    QCOMPARE(seen, entries);
}

// What a user sees when choosing each entry of the File, Format and Help menus: the entry is
// bound to its own command, not merely present.
void WindowTest::entryRunsItsCommand_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QKeySequence>("key"); // pressed instead of choosing the entry
    QTest::addColumn<QString>("seen");
    const QKeySequence none;

    QTest::newRow("New") << "New1" << none << "text emptied, no name";
    QTest::newRow("Open") << "Rpen1" << none << "file dialog: open";
    QTest::newRow("Save with a name") << "Save1" << none << "saved";
    QTest::newRow("Save As") << "SaveAs1" << none << "file dialog: save";
    QTest::newRow("Exit") << "Exit1" << none << "closed";
    QTest::newRow("Word Wrap") << "WordWrap1" << none << "wrapped";
    QTest::newRow("Font Size") << "SetFontSize1" << none << "input: 10";
    QTest::newRow("Changelog") << "Changelog1" << none << "message: v1.0.2";
    QTest::newRow("About") << "N8" << none << "message: Scrivora 1.0.2";
    QTest::newRow("Vista") << "Vista1" << none << "message: on VISTA";
    // The File keys, as the menu shows them beside their entries.
    QTest::newRow("Ctrl+N") << "" << QKeySequence(Qt::CTRL | Qt::Key_N) << "text emptied, no name";
    QTest::newRow("Ctrl+O") << "" << QKeySequence(Qt::CTRL | Qt::Key_O) << "file dialog: open";
    QTest::newRow("Ctrl+S with a name") << "" << QKeySequence(Qt::CTRL | Qt::Key_S) << "saved";
}

void WindowTest::entryRunsItsCommand() {
    QFETCH(QString, entry);
    QFETCH(QKeySequence, key);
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
    if (key.isEmpty()) {
        QAction* action = form.findChild<QAction*>(entry);
        QVERIFY(action);
        action->trigger(); // a dialog runs and is closed within
    } else {
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(QApplication::focusWidget(), key[0].key(), key[0].keyboardModifiers());
    }

    if (what.isEmpty()) {
        if (form.Memo->bytes().empty() && CurrentFileName.isEmpty())
            what = QStringLiteral("text emptied, no name");
        else if (readBytes(file) == QByteArray("some text"))
            what = QStringLiteral("saved");
        else if (!form.isVisible())
            what = QStringLiteral("closed");
        else if (form.Memo->wordWrap() && form.WordWrap1->isChecked())
            what = QStringLiteral("wrapped");
    }
    QVERIFY2(what.startsWith(seen), qPrintable(what));
    QCOMPARE(dialogs.unexpected(), QString());
    CurrentFileName.clear();
}

void WindowTest::menuBar() {
    TForm1 form({});
    QStringList titles;
    for (QAction* a : form.menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"File", "Edit", "Format", "Help"}));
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

    // The editor fills the client area below the menu bar, and nothing else is seen there:
    // the probe and the stash never show.
    QCOMPARE(form.Memo->geometry(), QRect(0, form.menuBar()->height(), form.width(),
                                          form.height() - form.menuBar()->height()));
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != form.Memo && w != form.menuBar() && w->isVisible())
            QVERIFY2(!w->geometry().intersects(form.Memo->geometry()),
                     w->metaObject()->className());
    // Typing goes to the editor from the start, and stays there: Tab types a TAB rather than
    // moving the focus to a hidden edit.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Memo));
    QTest::keyClick(form.Memo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Memo));
    QCOMPARE(form.Memo->bytes(), std::string("\t"));
    QVERIFY(!form.Memo->wordWrap());
    QVERIFY(!form.WordWrap1->isChecked());

    // The file dialogs exist only while they run: nothing of them, their file-system models
    // included, is built with the window.
    QVERIFY(form.findChildren<QFileDialog*>().isEmpty());
    QVERIFY(form.findChildren<QFileSystemModel*>().isEmpty());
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
