// Helpers shared by the window and command tests: answering modal dialogs from inside their
// own event loops, an offscreen screen of a known size, the settings file beside the test
// program, file helpers, and temporary copies of the real binary.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRect>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace testsupport {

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

// What an input box showed.
struct InputSeen {
    bool shown = false;
    QString title;
    QString label;
    QString text;
};

// Answers the modal dialogs a command opens, from inside their own event loops. A test queues
// one handler per dialog it expects (a file dialog, a message box, an input box, the overwrite
// question), runs the command, and then reads what each dialog showed. A dialog that turns up
// with no handler queued is recorded and rejected, so a surprise never hangs a test;
// `unexpected()` then names it; a progress dialog is left to finish. A handler whose dialog never
// comes stays queued: `pending()` counts it, and it ends with the driver.
class ModalDriver : public QObject {
public:
    // The field where a user types a file dialog's name: its one line edit shown (Qt's own
    // dialog; a native one has none).
    static QLineEdit* fileNameField(QFileDialog* dialog) {
        QLineEdit* found = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(dialog))
                continue;
            if (found)
                return nullptr; // more than one: none is surely the name's
            found = edit;
        }
        return found;
    }

    using Handler = std::function<void(QWidget*)>;

    ModalDriver() { schedule(); }

    void expect(Handler h) { handlers_.push_back(std::move(h)); }

    // A file dialog: records the name it offered and its folder, then chooses `path`
    // (accepting), or cancels when `path` is null.
    void expectFileDialog(const QString& path, QString* offeredName = nullptr,
                          QString* folder = nullptr) {
        expect([=, this](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                wrongKind(QStringLiteral("a file dialog"), w);
                return;
            }
            QLineEdit* edit = fileNameField(dialog);
            if (offeredName)
                *offeredName = edit ? edit->text() : QStringLiteral("<no name field>");
            if (folder)
                *folder = dialog->directory().absolutePath();
            if (path.isNull()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user does (selectFile() leaves a focused
                // field alone). Typing into the focused field drops the files selected in the
                // list (the name last opened is offered selected); a window that is not
                // active gives the field no focus, so that is done here.
                if (edit) {
                    for (auto* view : dialog->findChildren<QAbstractItemView*>())
                        view->clearSelection();
                    edit->setText(path);
                } else
                    dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
            }
        });
    }

    // A message box: records what it showed and presses `button` (when NoButton: its default
    // button, else its OK, else its first).
    std::shared_ptr<MessageSeen>
    expectMessage(QMessageBox::StandardButton button = QMessageBox::NoButton) {
        auto seen = std::make_shared<MessageSeen>();
        expect([=, this](QWidget* w) { answerMessage(w, button, *seen); });
        return seen;
    }

    // The same, keeping only the box's text.
    void expectMessage(QString* text, QMessageBox::StandardButton button = QMessageBox::NoButton) {
        expect([=, this](QWidget* w) {
            MessageSeen seen;
            answerMessage(w, button, seen);
            if (text)
                *text = seen.text;
        });
    }

    // An input box: records what it showed; then enters `answer` and presses OK, or presses
    // Cancel when `answer` is null.
    std::shared_ptr<InputSeen> expectInput(const QString& answer) {
        auto seen = std::make_shared<InputSeen>();
        expect([=, this](QWidget* w) {
            seen->shown = true;
            seen->title = w->windowTitle();
            auto* box = qobject_cast<QInputDialog*>(w);
            if (!box) {
                wrongKind(QStringLiteral("an input box"), w);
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
        });
        return seen;
    }

    // Handlers still waiting for their dialog.
    int pending() const { return int(handlers_.size()); }
    // Dialogs that came with no handler, or of the wrong kind; empty when all went as planned.
    QString unexpected() const { return unexpected_; }

private:
    // Polled by single-shot timers, which fire inside a dialog's own loop as soon as it runs.
    // Each poll arms the next one first: a handler may itself run into a nested dialog (the
    // overwrite question inside a file dialog's accept), and Qt never fires a timer again
    // while its own slot still runs.
    void schedule() {
        QTimer::singleShot(5, this, [this] { poll(); });
    }

    void poll() {
        schedule();
        // A dialog still open after its handler (a folder typed into a file dialog opens the
        // folder) goes to the next handler; one whose handler still runs (waiting for the
        // dialog to be shown, say) is left to it.
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || handling_.contains(w))
            return;
        if (handlers_.empty()) {
            // A progress dialog closes itself when its work is done.
            if (qobject_cast<QProgressDialog*>(w))
                return;
            unexpected_ += QStringLiteral("unexpected %1 \"%2\"; ")
                               .arg(w->metaObject()->className(), textOf(w));
            w->close();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        Handler h = std::move(handlers_.front());
        handlers_.pop_front();
        handling_.append(w);
        h(w);
        handling_.removeLast();
    }

    void answerMessage(QWidget* w, QMessageBox::StandardButton button, MessageSeen& seen) {
        seen.shown = true;
        seen.className = QString::fromLatin1(w->metaObject()->className());
        seen.title = w->windowTitle();
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            wrongKind(QStringLiteral("a message box"), w);
            return;
        }
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.buttonCount = int(box->buttons().size());
        QAbstractButton* b =
            button == QMessageBox::NoButton ? box->defaultButton() : box->button(button);
        if (!b && button == QMessageBox::NoButton)
            b = box->button(QMessageBox::Ok);
        if (!b && !box->buttons().isEmpty())
            b = box->buttons().first();
        if (b)
            b->click();
        else
            box->close();
    }

    void wrongKind(const QString& wanted, QWidget* w) {
        unexpected_ +=
            QStringLiteral("wanted %1, got %2; ").arg(wanted, w->metaObject()->className());
        w->close();
    }

    static QString textOf(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            return box->text();
        return w->windowTitle();
    }

    std::deque<Handler> handlers_;
    QList<QPointer<QWidget>> handling_; // dialogs whose handlers are running, innermost last
    QString unexpected_;
};

// Makes the offscreen platform show these screens, the primary first, at 96 dots per inch.
// Its pretend window frames are off: with them, it pushes a window at a negative position back
// onto the screen. Call before the QApplication is created.
inline void useOffscreenScreens(const QList<QRect>& screens) {
    QStringList entries;
    QString name = QStringLiteral("scrivora-offscreen");
    for (const QRect& r : screens) {
        entries << QStringLiteral(R"({"name": "Screen%1", "x": %2, "y": %3, "width": %4,
            "height": %5, "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1})")
                       .arg(entries.size())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        name += QStringLiteral("-%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    const QString path = QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(".json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral(R"({"windowFrameMargins": false, "screens": [%1]})")
                       .arg(entries.join(QStringLiteral(", ")))
                       .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    }
}

// One offscreen screen of the given size.
inline void useOffscreenScreen(int width, int height) {
    useOffscreenScreens({QRect(0, 0, width, height)});
}

// Points the print system at a server that is not there and names no printer in the
// environment, so that no printer at all is known. Call before the QApplication is created.
inline void useNoPrintSystem() {
    qputenv("CUPS_SERVER", "/nonexistent/scrivora-test/cups.sock");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

// Runs the event loop until the window's load (start-up or Open) has ended and its outcome
// is in place. Returns false when it did not end in time.
template <typename Form> bool waitForLoad(Form& form, int timeoutMs = 60000) {
    return QTest::qWaitFor([&] { return !form.isLoading(); }, timeoutMs);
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
