// The least a Qt Widgets program does before its first frame: one empty window of Scrivora's
// size, shown at once. The start-up benchmark weighs Scrivora's start against this one's.
// Started as `scrivora_bareqt menus`, the window also has a menu bar with Scrivora's four
// menus, one entry each: the part of the start that any window showing a menu pays (the font
// configuration and the first text), which the bare window never does.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>

int main(int argc, char** argv) {
    const bool menus = argc > 1 && std::strcmp(argv[1], "menus") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    if (menus) {
        for (const char* title : {"File", "Edit", "Format", "Help"})
            window.menuBar()
                ->addMenu(QString::fromLatin1(title))
                ->addAction(QStringLiteral("Entry"));
    }
    window.resize(800, 600);
    window.show();
    return app.exec();
}
