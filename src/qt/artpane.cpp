// The art commands: the pane is a dock widget without a title bar, so the editor stays the
// window's central widget.
#include "artpane.h"
#include "artimage.h"
#include "artview.h"
#include "dostextedit.h"
#include "filedialog.h"
#include "messagetexts.h"
#include "saucedialog.h"
#include "scrivoraerror.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>

// The pane is owned by the window. The dock and the view are made only on the first call to
// view().
ArtPane::ArtPane(QMainWindow* window, DosTextEdit* editor)
    : QObject(window), window_(window), editor_(editor) {}

// The dock gets an empty title-bar widget and no features, so it has no title and cannot be
// closed, moved or floated on its own. It is hidden again after it is added, so it shows only
// through toggle().
ArtView* ArtPane::view() {
    if (!view_) {
        dock_ = new QDockWidget(window_);
        dock_->setObjectName(QStringLiteral("ArtPane"));
        dock_->setTitleBarWidget(new QWidget(dock_));
        dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
        view_ = new ArtView(editor_, dock_);
        dock_->setWidget(view_);
        dock_->hide();
        window_->addDockWidget(Qt::RightDockWidgetArea, dock_);
        dock_->hide();
    }
    return view_;
}

// False until view() has made the dock.
bool ArtPane::isShown() const {
    return dock_ && dock_->isVisible();
}

// view() comes first so that dock_ exists. Either way, focus goes back to the editor.
void ArtPane::toggle() {
    view();
    if (dock_->isVisible()) {
        dock_->hide();
        editor_->setFocus();
        return;
    }
    dock_->show();
    // Once shown, the dock is made as wide as the view's size hint.
    window_->resizeDocks({dock_}, {view_->sizeHint().width()}, Qt::Horizontal);
    editor_->setFocus();
}

void ArtPane::exportTo(const QString& path) {
    ArtView* v = view();
    // Reading is finished first, so the font and the picture are complete when they are read.
    v->finishReading();
    if (!v->font())
        throw ScrivoraError(messagetexts::VgaFontNotFound);
    artimage::savePng(v->picture().screen(), *v->font(), v->scale(), path);
}

void ArtPane::exportPicture(const QString& documentName) {
    FileDialog dialog(window_, QStringLiteral("Export Picture"));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // as the window's own file dialogs
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG images (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The suggested file keeps the document's directory and base name. "/a/b/art.ans" suggests
    // "art.png" in "/a/b".
    if (!documentName.isEmpty()) {
        const QFileInfo info(documentName);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.completeBaseName() + QStringLiteral(".png"));
    }
    // On cancel, or with no file chosen, nothing is exported.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().constFirst());
}

// The SAUCE record of the editor's document is shown in a modal dialog, in the editor's text font.
void ArtPane::showSauce() {
    SauceDialog dialog(ansi::sauceOf(editor_->document()), editor_->textFont(), window_);
    dialog.exec();
}
