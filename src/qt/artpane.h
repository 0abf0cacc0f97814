// The window's art commands, on its editor: F2 shows or hides the art view in a pane at the
// window's right, Ctrl+E exports the picture as PNG through a save dialog, Ctrl+I shows the
// SAUCE dialog. The pane is made when first needed.
#pragma once

#include <QObject>
#include <QString>

class ArtView;
class DosTextEdit;
class QDockWidget;
class QMainWindow;

class ArtPane : public QObject {
    Q_OBJECT
public:
    ArtPane(QMainWindow* window, DosTextEdit* editor);

    void toggle();
    bool isShown() const;
    // Asks for a file name (proposing `documentName` with .png) and writes the picture there.
    // Throws ScrivoraError when it cannot.
    void exportPicture(const QString& documentName);
    // Writes the whole picture, at the view's multiple, to `path`. Throws ScrivoraError.
    void exportTo(const QString& path);
    void showSauce();
    ArtView* view(); // made when first asked for

private:
    QMainWindow* window_;
    DosTextEdit* editor_;
    QDockWidget* dock_ = nullptr;
    ArtView* view_ = nullptr;
};
