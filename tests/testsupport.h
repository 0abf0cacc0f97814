// Helpers shared by the window tests: answering modal dialogs from inside their own event
// loops, an offscreen screen of a known size, the settings file beside the test program, and
// temporary copies of the real binary.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

namespace detail {
inline void pollForModal(std::function<void(QWidget*)> handle, std::function<bool()> wanted,
                         int delayMs, int triesLeft) {
    QTimer::singleShot(delayMs,
                       [handle = std::move(handle), wanted = std::move(wanted), triesLeft] {
                           if (!wanted())
                               return;
                           QWidget* w = QApplication::activeModalWidget();
                           if (w && w->isVisible())
                               handle(w);
                           else if (triesLeft > 0)
                               pollForModal(handle, wanted, 5, triesLeft - 1);
                       });
}
} // namespace detail

// Runs `handle` on the next modal dialog, from inside the dialog's own event loop: a
// zero-time timer looks for the active modal widget, and looks again a little later while
// there is none yet (for about two seconds), so a dialog that never comes cannot hang a test.
// It stops looking as soon as `wanted` says so.
inline void onNextModal(
    std::function<void(QWidget*)> handle, std::function<bool()> wanted = [] { return true; }) {
    detail::pollForModal(std::move(handle), std::move(wanted), 0, 400);
}

// What a message box showed.
struct MessageSeen {
    bool shown = false;
    QString className;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0;
};

// Records the next modal message box and presses its OK (or its first) button. Anything else
// that turns up is recorded by class name and closed. The look-out ends when the caller drops
// the result.
inline std::shared_ptr<MessageSeen> answerMessageBox() {
    auto seen = std::make_shared<MessageSeen>();
    const std::weak_ptr<MessageSeen> watch = seen;
    onNextModal(
        [watch](QWidget* w) {
            const auto seen = watch.lock();
            if (!seen)
                return;
            seen->shown = true;
            seen->className = QString::fromLatin1(w->metaObject()->className());
            seen->title = w->windowTitle();
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return;
            }
            seen->text = box->text();
            seen->icon = box->icon();
            seen->buttons = box->standardButtons();
            seen->buttonCount = int(box->buttons().size());
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (!ok && !box->buttons().isEmpty())
                ok = box->buttons().first();
            if (ok)
                ok->click();
            else
                box->close();
        },
        [watch] { return !watch.expired(); });
    return seen;
}

// What an input box showed.
struct InputSeen {
    bool shown = false;
    QString title;
    QString label;
    QString text;
};

// Records the next modal input box; then enters `answer` and presses OK, or presses Cancel
// when `answer` is null. The look-out ends when the caller drops the result.
inline std::shared_ptr<InputSeen> answerInputBox(const QString& answer) {
    auto seen = std::make_shared<InputSeen>();
    const std::weak_ptr<InputSeen> watch = seen;
    onNextModal(
        [watch, answer](QWidget* w) {
            const auto seen = watch.lock();
            if (!seen)
                return;
            seen->shown = true;
            seen->title = w->windowTitle();
            auto* box = qobject_cast<QInputDialog*>(w);
            if (!box) {
                w->close();
                return;
            }
            seen->label = box->labelText();
            seen->text = box->textValue();
            if (answer.isNull()) {
                box->reject();
            } else {
                box->setTextValue(answer);
                box->accept();
            }
        },
        [watch] { return !watch.expired(); });
    return seen;
}

// Makes the offscreen platform show one screen of the given size. Its pretend window frames
// are off: with them, it pushes a window at a negative position back onto the screen. Call
// before the QApplication is created.
inline void useOffscreenScreen(int width, int height) {
    const QString path =
        QDir::tempPath() + QStringLiteral("/scrivora-offscreen-%1x%2.json").arg(width).arg(height);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral(R"({"windowFrameMargins": false, "screens": [{"name": "Test",
            "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpiX": 96, "logicalDpiY": 96,
            "dpr": 1}]})")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    }
}

// Where the window under test keeps its settings: beside the test program.
inline QString settingsPathBesideTest() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Scrivora.cfg");
}

// Removes a file or a whole folder at `path`.
inline void removePath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The file's bytes, or a null array when it cannot be read.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Copies the real program into `folder` and returns the copy's path, empty on failure.
inline QString copyBinaryInto(const QString& folder) {
    const QString target = folder + QStringLiteral("/scrivora");
    if (!QFile::copy(QStringLiteral(SCRIVORA_BINARY), target))
        return {};
    QFile::setPermissions(target, QFile::permissions(QStringLiteral(SCRIVORA_BINARY)));
    return target;
}

} // namespace testsupport
