// Scrivora's entry: the application, its one window, and the event loop until a close of the
// window completes.
#include "Unit1a.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A program cannot place its window on Wayland; under XWayland it can. The user's own
    // choice of platform stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         qgetenv("XDG_SESSION_TYPE") == "wayland") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    InitializeApplication();
    TForm1 Form1(QCoreApplication::arguments().mid(1));
    Form1.show();
    return app.exec();
}
