// The Open and Save As dialogs, built for each run and gone when it ends.
#include "lazyfiledialog.h"

#include "filedialog.h"

#include <QFileInfo>

#include <memory>

LazyFileDialog::LazyFileDialog(QFileDialog::AcceptMode mode, QWidget* owner)
    : QObject(owner), mode_(mode), owner_(owner) {}

LazyFileDialog::~LazyFileDialog() = default;

QString LazyFileDialog::execute(const QString& presetName) {
    // Deleted before this returns, whatever happens in between: with the dialog go its
    // completion list and the overwrite question, so nothing of it stays on screen.
    const auto dialog = std::make_unique<FileDialog>(owner_);
    current_ = dialog.get();
    dialog->setOption(QFileDialog::DontUseNativeDialog); // Qt's own, alike everywhere
    dialog->setAcceptMode(mode_);
    if (mode_ == QFileDialog::AcceptOpen) {
        dialog->setObjectName(QStringLiteral("OpenDialog"));
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setObjectName(QStringLiteral("SaveDialog"));
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    if (!state_.isEmpty())
        dialog->restoreState(state_);
    if (!folder_.isEmpty())
        dialog->setDirectory(folder_);
    if (!nameFilter_.isEmpty())
        dialog->selectNameFilter(nameFilter_);
    if (size_.isValid())
        dialog->resize(size_);
    const QString name =
        presetName.isNull() && mode_ == QFileDialog::AcceptOpen ? lastName_ : presetName;
    if (!name.isEmpty())
        dialog->selectFile(name);

    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QString path = accepted ? dialog->selectedFiles().value(0) : QString();

    state_ = dialog->saveState();
    folder_ = dialog->directory().absolutePath();
    nameFilter_ = dialog->selectedNameFilter();
    size_ = dialog->size();
    if (!path.isEmpty())
        noteChosen(path); // however its name was given
    current_ = nullptr;
    return accepted && !path.isEmpty() ? path : QString();
}

void LazyFileDialog::noteChosen(const QString& path) {
    const QFileInfo chosen(path);
    folder_ = chosen.absolutePath();
    if (mode_ == QFileDialog::AcceptOpen)
        lastName_ = chosen.fileName();
}
