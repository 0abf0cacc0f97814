// TForm1 while a document loads and when something is dropped on it: the load runs on a
// thread of its own (DocumentLoader) with its progress shown after a moment and a way to
// cancel it; keys and drops into the editor are refused meanwhile, since the document is
// about to be replaced. A file dropped on the window is opened as Open does; text dropped on
// the editor is an edit like typing.
#include "Unit1a.h"

#include "documentloader.h"
#include "nativepath.h"
#include "progresspanel.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

// ---------------------------------------------------------------------------------------------
// Loading on a thread of its own

bool TForm1::isLoading() const {
    return Loader->isLoading();
}

void TForm1::startLoading(const QString& path, bool atStartup) {
    loadingPath_ = path;
    loadingAtStartup_ = atStartup;
    Loader->start(path);
    loadClock_.start();
    progressTimer_->start();
}

// A load that fails at start-up does so silently and leaves an empty document, untitled when
// the file exists (see OpenStartupDocument); one that Open started shows its error and
// leaves the text and the name as they were.
void TForm1::finishLoading() {
    progressTimer_->stop();
    Progress->hide();
    if (!loadingAtStartup_) {
        dispatch([this] {
            Memo->setDocument(Loader->takeDocument());
            CurrentFileName = loadingPath_;
        });
        return;
    }
    try {
        Memo->setDocument(Loader->takeDocument());
    } catch (...) {
        if (pathExists(CurrentFileName))
            CurrentFileName.clear();
    }
}

// Cancel ends the load as a failed one, without a message.
void TForm1::cancelLoading() {
    if (!isLoading())
        return;
    Loader->cancel();
    progressTimer_->stop();
    Progress->hide();
    if (loadingAtStartup_ && pathExists(CurrentFileName))
        CurrentFileName.clear();
}

void TForm1::showLoadProgress() {
    if (loadClock_.elapsed() < 300)
        return; // a short load shows nothing
    Progress->setProgress(Loader->bytesRead(), Loader->bytesExpected(), true);
    if (!Progress->isVisible()) {
        placeProgress();
        Progress->show();
    }
}

void TForm1::placeProgress() {
    if (Progress && centralWidget())
        Progress->placeIn(centralWidget()->geometry());
}

// ---------------------------------------------------------------------------------------------
// Input while loading, and drops

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::InputMethod)) {
        if (isLoading())
            return true; // no key edits a document that a load is about to replace
        // Handled here in full; a key the editor leaves unaccepted still goes on to the window.
        dispatch([this, event] { static_cast<QObject*>(Memo)->event(event); });
        return true;
    }
    if (watched == Memo->viewport() && isLoading() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        event->ignore(); // nothing is dropped into a document that a load is about to replace
        return true;
    }
    if (watched == Memo->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!DosTextEdit::isDroppedText(*drop->mimeData()))
            return false;
        dispatch([this, drop] { Memo->dropText(*drop->mimeData(), drop->position().toPoint()); });
        drop->acceptProposedAction();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// The first local file among the dropped names; empty when there is none. Taken from the
// URL's bytes, so a name that is not UTF-8 keeps them.
QString droppedFile(const QMimeData* data) {
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return pathFromNative(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return {};
}

} // namespace

// Refused while a load runs, as Open is.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!isLoading() && !droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// A file dropped from a file manager is opened with no question, as Open does.
void TForm1::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty() || isLoading())
        return;
    event->acceptProposedAction();
    dispatch([this, path] { OpenFile(path); });
}
