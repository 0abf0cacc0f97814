// The window under a real X server: the captions as the X server has them (the window and every
// box the program shows carry exactly their own caption, with nothing appended by the
// platform), and the file dialogs closed with the real mouse. Needs an X server (DISPLAY);
// skips without one.
#include "Unit1a.h"
#include "application.h"
#include "scrivoraerror.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace testsupport;

namespace {

// The window's name as the X server holds it.
QString xWindowName(WId id) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<xdotool failed>");
    return QString::fromUtf8(p.readAllStandardOutput()).chopped(1); // without the line break
}

// The real pointer moved to `global` and clicked `count` times, as a person does.
void click(QPoint global, int count = 1) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {"mousemove", "--sync", QString::number(global.x()),
                       QString::number(global.y()), "click", "--repeat", QString::number(count),
                       "--delay", "120", "1"});
}

// The process's windows that the X server has mapped now.
QStringList mappedWindows() {
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {"search", "--onlyvisible", "--pid", QString::number(::getpid())});
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class WindowX11Test : public QObject {
    Q_OBJECT
public:
    bool haveX = false;

private slots:
    void initTestCase();
    void init() { removePath(settingsPathBesideTest()); }
    void cleanup() { removePath(settingsPathBesideTest()); }
    void mainWindowCaption();
    void boxCaptions_data();
    void boxCaptions();
    void fileDialogClosedWithTheMouse_data();
    void fileDialogClosedWithTheMouse();
};

void WindowX11Test::initTestCase() {
    if (!haveX)
        QSKIP("needs an X server (DISPLAY is not set; scripts/test runs one)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is needed");
}

void WindowX11Test::mainWindowCaption() {
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(xWindowName(form.winId()), QStringLiteral("Scrivora"));
    QVERIFY(form.close());
}

// Each box, opened from its menu entry (or an error from a handler), and its caption.
void WindowX11Test::boxCaptions_data() {
    QTest::addColumn<QString>("entry"); // empty: an error let through by a handler
    QTest::addColumn<QString>("caption");
    QTest::newRow("Changelog") << "Changelog1"
                               << "Information";
    QTest::newRow("About") << "N8"
                           << "Information";
    QTest::newRow("Vista") << "Vista1"
                           << "Information";
    QTest::newRow("Font Size") << "SetFontSize1"
                               << "Font Size...";
    QTest::newRow("error") << ""
                           << "Scrivora";
}

void WindowX11Test::boxCaptions() {
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    TForm1 form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString seen;
    ModalDriver dialogs;
    dialogs.expect([&seen](QWidget* w) {
        seen = QTest::qWaitForWindowExposed(w) ? xWindowName(w->winId())
                                               : QStringLiteral("<never exposed>");
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    if (entry.isEmpty())
        form.dispatch([] { throw ScrivoraError("Something failed"); });
    else
        form.findChild<QAction*>(entry)->trigger();
    QCOMPARE(seen, caption);
    QVERIFY(form.close());
}

// The ways a file dialog is closed with the mouse: its accept button (after the name was typed),
// a double-click on the file, the Cancel button. Afterwards no window of the dialog is mapped
// and typing reaches the editor without a click to bring the keyboard back.
void WindowX11Test::fileDialogClosedWithTheMouse_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("name"); // the file chosen, in the test's folder; empty: none
    QTest::newRow("Open, the Open button") << "Rpen1"
                                           << "button"
                                           << "art.nfo";
    QTest::newRow("Open, double-click on the file") << "Rpen1"
                                                    << "double-click"
                                                    << "art.nfo";
    QTest::newRow("Open, Cancel") << "Rpen1"
                                  << "cancel"
                                  << "";
    QTest::newRow("Save As, the Save button") << "SaveAs1"
                                              << "button"
                                              << "saved.nfo";
    QTest::newRow("Save As, Cancel") << "SaveAs1"
                                     << "cancel"
                                     << "";
}

void WindowX11Test::fileDialogClosedWithTheMouse() {
    QFETCH(QString, command);
    QFETCH(QString, way);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("art.nfo"), "an NFO file\n"));
    TForm1 form({});
    form.Memo->setBytes("typed");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QStringList before = mappedWindows();

    QString trouble;
    ModalDriver dialogs;
    dialogs.expect([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog || !QTest::qWaitForWindowActive(dialog)) {
            trouble = "no file dialog came up";
            return;
        }
        dialog->setDirectory(dir.path());
        QPushButton* accept = nullptr;
        QPushButton* cancel = nullptr;
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    accept = qobject_cast<QPushButton*>(b);
                else if (box->buttonRole(b) == QDialogButtonBox::RejectRole)
                    cancel = qobject_cast<QPushButton*>(b);
            }
        }
        if (!accept || !cancel) {
            trouble = "the dialog's buttons were not found";
            return;
        }
        const auto centre = [](QWidget* x, QRect r) { return x->mapToGlobal(r.center()); };
        if (way == "cancel") {
            click(centre(cancel, cancel->rect()));
        } else if (way == "button") {
            QProcess::execute("xdotool", {"type", "--delay", "90", name});
            QTest::qWait(300);
            click(centre(accept, accept->rect()));
            // A click while the completion list is up only closes the list, as everywhere in
            // Qt; a person clicks again.
            const QPointer<QFileDialog> guard(dialog);
            if (!QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 1500) && guard)
                click(centre(accept, accept->rect()));
        } else {
            // The file's entry in the visible list, once the folder has been read.
            QAbstractItemView* list = nullptr; // the list or the detail view, as shown
            QModelIndex index;
            const bool listed = QTest::qWaitFor([&] {
                for (QAbstractItemView* v : dialog->findChildren<QAbstractItemView*>()) {
                    auto* model = qobject_cast<QFileSystemModel*>(v->model());
                    if (model && v->isVisible() && !qobject_cast<QHeaderView*>(v)) {
                        list = v;
                        index = model->index(dir.filePath(name));
                    }
                }
                return index.isValid() && !list->visualRect(index).isEmpty();
            });
            if (!listed) {
                trouble = "the file is not listed";
                return;
            }
            click(centre(list->viewport(), list->visualRect(index)), 2);
        }
        // The click is taken while this handler still owns the dialog.
        const QPointer<QFileDialog> guard(dialog);
        if (!QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }))
            trouble = "the dialog did not close";
    });
    form.findChild<QAction*>(command)->trigger();
    QVERIFY(waitForLoad(form));
    QCOMPARE(trouble, QString());
    QCOMPARE(dialogs.pending(), 0);
    QCOMPARE(dialogs.unexpected(), QString());
    QCOMPARE(CurrentFileName, name.isEmpty() ? QString() : dir.filePath(name));

    // Nothing of the dialog is mapped, now or a moment later.
    QTRY_COMPARE(mappedWindows(), before);
    QTest::qWait(1000);
    QCOMPARE(mappedWindows(), before);
    // Keys go to the editor.
    const std::string text = form.Memo->bytes();
    QProcess::execute("xdotool", {"type", "--delay", "90", "Zq"});
    QTRY_VERIFY(form.Memo->bytes().find("Zq") != std::string::npos);
    QCOMPARE(form.Memo->bytes().size(), text.size() + 2);
    QVERIFY(form.close());
    CurrentFileName.clear();
}

int main(int argc, char** argv) {
    const bool haveX = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", haveX ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitializeApplication();
    WindowX11Test test;
    test.haveX = haveX;
    return QTest::qExec(&test, argc, argv);
}

#include "window_x11_test.moc"
