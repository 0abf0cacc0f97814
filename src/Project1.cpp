// Scrivora's entry: the application, its one window, and the event loop until a close of the
// window completes.
#include "Unit1a.h"
#include "application.h"
#include "nativepath.h"

#include <QApplication>

int main(int argc, char** argv) {
    preferPlaceablePlatform();
    paintWithoutOpenGL();
    // Qt is given the program's name only: it would take away the arguments it knows as its
    // own options (-reverse, -platform, -title...), and here every argument is a file name.
    static char fallbackName[] = "scrivora";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    std::jthread fontConfiguration = startReadingFontConfiguration();
    QApplication app(qtArgc, qtArgv);
    fontConfiguration.join();
    InitializeApplication();
    // The names as the bytes given, whatever their encoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(pathFromNative(QByteArray(argv[i])));
    TForm1 Form1(arguments);
    Form1.show();
    return app.exec();
}
