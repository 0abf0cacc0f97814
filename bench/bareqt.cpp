// The least a Qt Widgets program does before its first frame: one empty window of Scrivora's
// size, shown at once. The start-up benchmark weighs Scrivora's start against this one's.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
