// The captions as the X server has them: the window and every box the program shows carry
// exactly their own caption, with nothing appended by the platform. Needs an X server
// (DISPLAY); skips without one.
#include "Unit1a.h"
#include "application.h"
#include "scrivoraerror.h"
#include "testsupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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
