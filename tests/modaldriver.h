// ModalDriver: answers the modal dialogs a command opens, from inside their own event loops.
// A test queues one handler per dialog it expects (a file dialog, a message box, the
// overwrite question), runs the command, and then reads what each dialog showed. A dialog
// that turns up with no handler queued is recorded and rejected, so a surprise never hangs
// a test; `unexpected()` then names it.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

class ModalDriver : public QObject {
public:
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
                unexpected_ += QStringLiteral("wanted a file dialog, got %1; ")
                                   .arg(w->metaObject()->className());
                w->close();
                return;
            }
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (offeredName)
                *offeredName = edit ? edit->text() : QStringLiteral("<no name field>");
            if (folder)
                *folder = dialog->directory().absolutePath();
            if (path.isNull()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user does (selectFile() leaves a focused
                // field alone).
                if (edit)
                    edit->setText(path);
                else
                    dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
            }
        });
    }

    // A message box: records its text and presses `button` (its default button when
    // NoButton).
    void expectMessage(QString* text, QMessageBox::StandardButton button = QMessageBox::NoButton) {
        expect([=, this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                unexpected_ += QStringLiteral("wanted a message box, got %1; ")
                                   .arg(w->metaObject()->className());
                w->close();
                return;
            }
            if (text)
                *text = box->text();
            QAbstractButton* b =
                button == QMessageBox::NoButton ? box->defaultButton() : box->button(button);
            if (!b && !box->buttons().isEmpty())
                b = box->buttons().first();
            if (b)
                b->click();
            else
                box->close();
        });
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
        // folder) goes to the next handler.
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (handlers_.empty()) {
            unexpected_ += QStringLiteral("unexpected %1 \"%2\"; ")
                               .arg(w->metaObject()->className(), textOf(w));
            w->close();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        Handler h = std::move(handlers_.front());
        handlers_.pop_front();
        h(w);
    }

    static QString textOf(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            return box->text();
        return w->windowTitle();
    }

    std::deque<Handler> handlers_;
    QString unexpected_;
};
