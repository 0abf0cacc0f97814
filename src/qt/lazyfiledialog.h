// The window's Open and Save As dialogs. Each run builds a fresh file dialog (FileDialog,
// filedialog.h) and destroys it as soon as it closes. A dialog kept hidden between runs keeps its
// file-system model, with its worker threads and folder watchers, alive for the whole program, and
// keeps its name field's completion list: a list that pops up once the dialog has closed (the
// folder it lists arrives late) stays mapped over the editor and takes the keys meant for it. What
// a user expects the dialog to remember for the run is carried from one run to the next instead:
// its folder, its file type, its layout and history, its size, and for Open the name chosen last.
#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class LazyFileDialog : public QObject {
    Q_OBJECT
public:
    // Open picks an existing file; Save any name, asking before an existing file is replaced.
    // Neither has a filter, a default suffix, an initial folder or a title of its own.
    LazyFileDialog(QFileDialog::AcceptMode mode, QWidget* owner);
    ~LazyFileDialog() override;

    // Runs the dialog modally, over the owner. `presetName` goes into its name field; when it
    // is null, Open offers the name chosen last and Save offers nothing. Gives the chosen path,
    // or a null string when the dialog was cancelled. When it returns, no window of the dialog
    // is left.
    QString execute(const QString& presetName = QString());
    // A file opened another way (dropped on the window): the next run starts where it is and,
    // for Open, offers its name.
    void noteChosen(const QString& path);

    QFileDialog::AcceptMode acceptMode() const { return mode_; }
    // The dialog while it runs; null otherwise.
    QFileDialog* current() const { return current_; }
    // The folder the next run starts in; empty before the first run.
    QString folder() const { return folder_; }

private:
    QFileDialog::AcceptMode mode_;
    QWidget* owner_;
    QPointer<QFileDialog> current_;
    QString folder_;
    QString lastName_; // Open: the bare name chosen last
    QString nameFilter_;
    QByteArray state_; // Qt's own: view mode, history, side bar, column widths
    QSize size_;
};
