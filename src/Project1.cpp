// Scrivora's entry: the application, its one window, and the event loop until a close of the
// window completes.
#include "Unit1a.h"
#include "application.h"

#include <QApplication>

int main(int argc, char** argv) {
    preferPlaceablePlatform();
    QApplication app(argc, argv);
    InitializeApplication();
    TForm1 Form1(QCoreApplication::arguments().mid(1));
    Form1.show();
    return app.exec();
}
