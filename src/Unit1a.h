// Placeholder: the main window is being written.
#pragma once
#include <QMainWindow>
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr) : QMainWindow(parent) {}
};
