/*
 * Overrides accept() for a chosen name that pathFromDialog maps to an existing regular file which
 * QFileInfo cannot see. It accepts that name through QDialog::accept, bypassing QFileDialog's own
 * lookup. In save mode it first asks before replacing the file. Every other case goes to
 * QFileDialog::accept.
 */
#include "filedialog.h"

#include "nativepath.h"

#include <QFileInfo>
#include <QMessageBox>

#include <sys/stat.h>

void FileDialog::accept() {
    const QString chosen = selectedFiles().value(0);
    const std::optional<QString> path = chosen.isEmpty() ? std::nullopt : pathFromDialog(chosen);
    struct stat st {};
    // Every name Qt can see goes Qt's own way, and so does anything but a regular file.
    if (!path || QFileInfo::exists(chosen) || ::stat(nativePath(*path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        QFileDialog::accept();
        return;
    }
    if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite)) {
        const QString name = QFileInfo(displayPath(*path)).fileName();
        const auto answer = QMessageBox::warning(
            this, windowTitle(), QStringLiteral("%1 already exists.\nReplace it?").arg(name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any answer other than Yes, including closing the box, leaves the dialog open.
        if (answer != QMessageBox::Yes)
            return;
    }
    QDialog::accept();
}
