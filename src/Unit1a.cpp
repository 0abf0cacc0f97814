// TForm1: the design of Scrivora's window, its event bindings and the handlers of its
// commands. Elsewhere: a document loading on its thread and drops in formloading.cpp, the
// settings record applied to the window and gathered from it in formsettings.cpp.
#include "Unit1a.h"

#include "application.h"
#include "artpane.h"
#include "clipboardoffer.h"
#include "documentfile.h"
#include "documentloader.h"
#include "editmenu.h"
#include "gotoline.h"
#include "messagetexts.h"
#include "nativepath.h"
#include "progresspanel.h"
#include "scrivoraerror.h"
#include "settings.h"
#include "strtoint.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <exception>

// ---------------------------------------------------------------------------------------------
// Dispatch: every handler runs here, and what it lets through goes to the error box

bool TForm1::dispatch(void (TForm1::*handler)()) noexcept {
    return dispatch([this, handler] { (this->*handler)(); });
}

bool TForm1::dispatch(const std::function<void()>& handler) noexcept {
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    try {
        ShowErrorMessage(this, message);
    } catch (...) {
        // Nothing more can be shown; the program goes on.
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The window's design

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments) {
    buildDesign();
    bindEvents();
    // Asks what the clipboard offers now, so the first tick finds the answer there.
    clipboardoffer::ask();
    Timer1->start();
    dispatch(&TForm1::FormCreate);
    if (Placement == TPlacement::poScreenCenter) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                            screen->availableGeometry()));
    }
}

TForm1::~TForm1() = default;

namespace {

QAction* addEntry(QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& shortcut = {}, bool enabled = true) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

QAction* addSeparator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

void TForm1::buildDesign() {
    setWindowTitle(QStringLiteral("Scrivora"));
    setGeometry(275, 243, 800, 600);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    setPalette(navy);
    setAutoFillBackground(true);

    Memo = new DosTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    setCentralWidget(Memo);

    // Never shown, so they are no widgets at all: nothing can focus, lay out or paint them.
    Memo1 = new HiddenEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo3 = new HiddenEdit(this);
    Memo3->setObjectName(QStringLiteral("Memo3"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false); // the menu belongs to the window, above the editor
    setMenuBar(MainMenu);
    // The navy shows only around the editor, not behind the menu bar or the editor's frame.
    const QColor plain = QApplication::palette().color(QPalette::Window);
    for (QWidget* w : std::initializer_list<QWidget*>{MainMenu, Memo}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, plain);
        w->setPalette(p);
    }

    File1 = MainMenu->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = addEntry(File1, "New1", QStringLiteral("New               "), Qt::CTRL | Qt::Key_N);
    Rpen1 = addEntry(File1, "Rpen1", QStringLiteral("Open..."), Qt::CTRL | Qt::Key_O);
    Save1 = addEntry(File1, "Save1", QStringLiteral("Save"), Qt::CTRL | Qt::Key_S);
    SaveAs1 = addEntry(File1, "SaveAs1", QStringLiteral("Save As..."));
    N1 = addSeparator(File1, "N1");
    Print1 = addEntry(File1, "Print1", QStringLiteral("Print"), Qt::CTRL | Qt::Key_P);
    N2 = addSeparator(File1, "N2");
    Exit1 = addEntry(File1, "Exit1", QStringLiteral("Exit"));

    Edit1 = MainMenu->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Undo1 =
        addEntry(Edit1, "Undo1", QStringLiteral("Undo           "), Qt::CTRL | Qt::Key_Z, false);
    N3 = addSeparator(Edit1, "N3");
    Cut1 = addEntry(Edit1, "Cut1", QStringLiteral("Cut"), Qt::CTRL | Qt::Key_X, false);
    Copy1 = addEntry(Edit1, "Copy1", QStringLiteral("Copy"), Qt::CTRL | Qt::Key_C, false);
    Paste1 = addEntry(Edit1, "Paste1", QStringLiteral("Paste"), Qt::CTRL | Qt::Key_V, false);
    Delete1 = addEntry(Edit1, "Delete1", QStringLiteral("Delete"), Qt::Key_Delete, false);
    N4 = addSeparator(Edit1, "N4");
    SelectAll1 = addEntry(Edit1, "SelectAll1", QStringLiteral("Select All"), Qt::CTRL | Qt::Key_A);

    Format1 = MainMenu->addMenu(QStringLiteral("Format"));
    Format1->setObjectName(QStringLiteral("Format1"));
    WordWrap1 = addEntry(Format1, "WordWrap1", QStringLiteral("Word Wrap"));
    WordWrap1->setCheckable(true);
    N7 = addSeparator(Format1, "N7");
    SetFontSize1 = addEntry(Format1, "SetFontSize1", QStringLiteral("Font Size..."));

    About1 = MainMenu->addMenu(QStringLiteral("Help"));
    About1->setObjectName(QStringLiteral("About1"));
    Changelog1 = addEntry(About1, "Changelog1", QStringLiteral("Changelog"));
    N8 = addEntry(About1, "N8", QStringLiteral("About Scrivora"));
    Vista1 = addEntry(About1, "Vista1", QStringLiteral("Vista"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Undo2 = addEntry(PopupMenu1, "Undo2", QStringLiteral("Undo"), {}, false);
    N5 = addSeparator(PopupMenu1, "N5");
    N5->setEnabled(false);
    Cut2 = addEntry(PopupMenu1, "Cut2", QStringLiteral("Cut"), {}, false);
    Copy2 = addEntry(PopupMenu1, "Copy2", QStringLiteral("Copy"), {}, false);
    Paste2 = addEntry(PopupMenu1, "Paste2", QStringLiteral("Paste"), {}, false);
    Delete2 = addEntry(PopupMenu1, "Delete2", QStringLiteral("Delete"), {}, false);
    N6 = addSeparator(PopupMenu1, "N6");
    SelectAll2 = addEntry(PopupMenu1, "SelectAll2", QStringLiteral("Select All"));
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);

    OpenDialog = new LazyFileDialog(QFileDialog::AcceptOpen, this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    SaveDialog = new LazyFileDialog(QFileDialog::AcceptSave, this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));

    Loader = new DocumentLoader(this);
    Loader->setObjectName(QStringLiteral("Loader"));
    Progress = new ProgressPanel(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);

    setAcceptDrops(true); // a file dropped on the window is opened
}

// Every menu entry and event reaches its handler here, through dispatch().
void TForm1::bindEvents() {
    const auto bind = [this](QAction* entry, void (TForm1::*handler)()) {
        connect(entry, &QAction::triggered, this, [this, handler] { dispatch(handler); });
    };
    // These read, change or replace the document, which a load is about to replace.
    const auto bindRefusedWhileLoading = [this](QAction* entry, void (TForm1::*handler)()) {
        connect(entry, &QAction::triggered, this, [this, handler] {
            if (!isLoading())
                dispatch(handler);
        });
    };
    bindRefusedWhileLoading(New1, &TForm1::New1Click);
    bindRefusedWhileLoading(Rpen1, &TForm1::Rpen1Click);
    bindRefusedWhileLoading(Save1, &TForm1::Save1Click);
    bindRefusedWhileLoading(SaveAs1, &TForm1::SaveAs1Click);
    bindRefusedWhileLoading(Print1, &TForm1::Print1Click);
    bind(Exit1, &TForm1::Exit1Click);
    bindRefusedWhileLoading(Undo1, &TForm1::Undo1Click);
    bindRefusedWhileLoading(Cut1, &TForm1::Cut1Click);
    bind(Copy1, &TForm1::Copy1Click);
    bindRefusedWhileLoading(Paste1, &TForm1::Paste1Click);
    bindRefusedWhileLoading(Delete1, &TForm1::Delete1Click);
    bind(SelectAll1, &TForm1::SelectAll1Click);
    bind(WordWrap1, &TForm1::WordWrap1Click);
    bind(SetFontSize1, &TForm1::SetFontSize1Click);
    bind(Changelog1, &TForm1::Changelog1Click);
    bind(N8, &TForm1::N8Click);
    bind(Vista1, &TForm1::Vista1Click);
    bindRefusedWhileLoading(Undo2, &TForm1::Undo1Click);
    bindRefusedWhileLoading(Cut2, &TForm1::Cut1Click);
    bind(Copy2, &TForm1::Copy1Click);
    bindRefusedWhileLoading(Paste2, &TForm1::Paste1Click);
    bindRefusedWhileLoading(Delete2, &TForm1::Delete1Click);
    bind(SelectAll2, &TForm1::SelectAll1Click);

    connect(Memo, &DosTextEdit::textChanged, this, [this] { dispatch(&TForm1::MemoChange); });
    connect(Memo, &DosTextEdit::selectionChanged, this,
            [this] { dispatch(&TForm1::MemoSelectionChange); });
    connect(Timer1, &QTimer::timeout, this, [this] { dispatch(&TForm1::Timer1Timer); });
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo->viewport()->mapToGlobal(pos)); });
    connect(Loader, &DocumentLoader::finished, this, &TForm1::finishLoading);
    connect(progressTimer_, &QTimer::timeout, this, &TForm1::showLoadProgress);
    connect(Progress, &ProgressPanel::cancelClicked, this, &TForm1::cancelLoading);
    // The editor's own keys change the text too (typing, the edit keys whose entries are
    // disabled, and a byte code typed with Alt, which goes in when Alt is let go); they reach
    // the editor through dispatch() like every command.
    Memo->installEventFilter(this);
    // FormCreate, FormClose and FormResize are dispatched from the constructor, closeEvent and
    // resizeEvent.

    // Keys beyond the menus.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {Qt::CTRL | Qt::Key_F, [this] { findBar()->open(); }},
        {Qt::Key_F3, [this] { findBar()->findNext(); }},
        {Qt::SHIFT | Qt::Key_F3, [this] { findBar()->findPrevious(); }},
        {Qt::CTRL | Qt::Key_G, [this] { goToLine(this, Memo); }},
        {Qt::Key_F2, [this] { artPane_->toggle(); }},
        {Qt::CTRL | Qt::Key_E, [this] { artPane_->exportPicture(CurrentFileName); }},
        {Qt::CTRL | Qt::Key_I, [this] { artPane_->showSauce(); }},
    };
    artPane_ = new ArtPane(this, Memo);
    for (const auto& [key, handler] : keys)
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                [this, handler] { dispatch(handler); });
    // Text dropped on the editor is an edit like typing.
    Memo->viewport()->installEventFilter(this);
}

FindBar* TForm1::findBar() {
    if (!findBar_) {
        findBar_ = new FindBar(
            Memo, [this](const std::function<void()>& f) { return dispatch(f); }, this);
        addToolBar(Qt::BottomToolBarArea, findBar_);
        findBar_->hide();
    }
    return findBar_;
}

// ---------------------------------------------------------------------------------------------
// Window events

void TForm1::FormCreate() {
    LoadSettings();
    OpenStartupDocument();
}

void TForm1::FormClose() {
    SaveSettings();
}

void TForm1::FormResize() {
    Memo->viewport()->repaint();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // When the settings cannot be written, the error has been shown and the window stays.
    if (dispatch(&TForm1::FormClose))
        event->accept();
    else
        event->ignore();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeProgress();
    dispatch(&TForm1::FormResize);
}

// ---------------------------------------------------------------------------------------------
// File commands

QString CurrentFileName;

namespace {

// Everything after the path's last separator.
QString bareFileName(const QString& path) {
    const QString p = QDir::fromNativeSeparators(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The document named by the first argument; the others are ignored, and none is an option.
// A file that is missing keeps its name, so the first Save creates it. A file that exists
// but would not load leaves the document untitled, so no later Save can write over it
// unless the user chooses it again.
void TForm1::OpenStartupDocument() {
    CurrentFileName = Arguments.value(0);
    if (CurrentFileName.isEmpty())
        return;
    // The window appears at once; finishLoading() puts the document in place.
    startLoading(CurrentFileName, true);
}

// Empties the document as an ordinary edit (Undo brings the text back) and its name. No
// question about unsaved changes, and the edit menu keeps its state.
void TForm1::New1Click() {
    Memo->clear();
    CurrentFileName.clear();
}

// The dialog opens next time at the file chosen now, however the name was given. A load that
// fails throws before anything changes: the text and the name stay as they were.
void TForm1::Rpen1Click() {
    const QString chosen = OpenDialog->execute();
    if (chosen.isEmpty())
        return;
    const std::optional<QString> found = pathFromDialog(chosen);
    if (!found)
        throw ScrivoraError(messagetexts::cannotOpenFile(chosen.toStdString()));
    OpenFile(*found);
}

void TForm1::OpenFile(const QString& path) {
    OpenDialog->noteChosen(path);
    // The text and the name change only when finishLoading() has the whole file.
    startLoading(path, false);
}

// Writes the document to `path`. A save is not cancelled and holds this thread, so a long one
// paints its progress itself.
void TForm1::saveTo(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    const auto hide = qScopeGuard([this] { Progress->hide(); });
    saveDocument(Memo->document(), nativeName(path), [&](Position written, Position total) {
        if (clock.elapsed() < 300)
            return;
        Progress->setProgress(written, total, false);
        if (!Progress->isVisible()) {
            placeProgress();
            Progress->show();
        }
        Progress->repaint();
    });
}

void TForm1::Save1Click() {
    if (CurrentFileName.isEmpty()) {
        SaveAs1Click();
        return;
    }
    saveTo(CurrentFileName);
}

// Offers only the bare file name, in whatever folder the dialog was last; the dialog asks
// before an existing file is replaced.
void TForm1::SaveAs1Click() {
    const QString chosen = SaveDialog->execute(bareFileName(CurrentFileName));
    if (chosen.isEmpty())
        return;
    // A name the dialog could not show whole is never written as a second file beside it.
    const std::optional<QString> found = pathFromDialog(chosen);
    if (!found)
        throw ScrivoraError(messagetexts::cannotCreateFile(chosen.toStdString()));
    const QString path = *found;
    CurrentFileName = path;
    saveTo(path);
}

// The whole document on the default printer's printable page, with no dialog; the job is
// titled with the document's name.
void TForm1::Print1Click() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw ScrivoraError(messagetexts::NoDefaultPrinter);
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(displayPath(CurrentFileName));
    printer.setFullPage(false);
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
    // A long print shows how far it has come, from 0.3 s on, and can be cancelled there.
    constexpr int kProgressSteps = 1000000;
    QProgressDialog progress(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0,
                             kProgressSteps, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setValue(0);
    Memo->print(&printer, [&](double done) {
        // A modal progress dialog runs the events itself whenever its value changes.
        progress.setValue(int(done * kProgressSteps));
        return !progress.wasCanceled();
    }); // throws when the printer or the print system fails
}

// The same road as the window's close box: the settings are saved, then the program ends.
void TForm1::Exit1Click() {
    close();
}

// ---------------------------------------------------------------------------------------------
// Edit commands and menu state

namespace {

// The Edit entries' states, as the main menu shows them (the context menu follows it).
editmenu::Entries editEntries(const TForm1& form) {
    return {form.Undo1->isEnabled(), form.Cut1->isEnabled(), form.Copy1->isEnabled(),
            form.Paste1->isEnabled(), form.Delete1->isEnabled()};
}

// Sets both menus' Edit entries from `e`, touching only those that change.
void setEditEntries(TForm1& form, const editmenu::Entries& e) {
    const std::pair<QAction*, bool> entries[] = {
        {form.Undo1, e.undo},   {form.Undo2, e.undo},   {form.Cut1, e.cut},
        {form.Cut2, e.cut},     {form.Copy1, e.copy},   {form.Copy2, e.copy},
        {form.Paste1, e.paste}, {form.Paste2, e.paste}, {form.Delete1, e.del},
        {form.Delete2, e.del},
    };
    for (const auto& [action, on] : entries)
        if (action->isEnabled() != on)
            action->setEnabled(on);
}

// Applies one of editmenu's rules to the window's Edit entries.
template <class Rule> void applyEditRule(TForm1& form, Rule rule) {
    editmenu::Entries e = editEntries(form);
    rule(e);
    setEditEntries(form, e);
}

} // namespace

void TForm1::Undo1Click() {
    Memo->undo();
}

void TForm1::Cut1Click() {
    Memo->cut();
    applyEditRule(*this, editmenu::clipboardHasText);
}

void TForm1::Copy1Click() {
    Memo->copy();
    applyEditRule(*this, editmenu::clipboardHasText);
}

// Another program that does not answer has no text to give: Paste then does nothing, rather
// than wait on it.
void TForm1::Paste1Click() {
    if (clipboardoffer::ownerAnswers())
        Memo->paste();
}

// Another program that holds the clipboard and does not answer has no text to give back: the
// stash then takes nothing, rather than wait on it, and the clipboard keeps the deleted text.
void TForm1::Delete1Click() {
    struct Stash {
        HiddenEdit& edit;
        void clear() { edit.clear(); }
        void paste() {
            if (clipboardoffer::ownerAnswers())
                edit.paste();
        }
        void selectAll() { edit.selectAll(); }
        void copy() const { edit.copy(); }
    } stash{*Memo3};
    editmenu::deleteThroughClipboard(stash, *Memo);
}

void TForm1::SelectAll1Click() {
    Memo->selectAll();
}

void TForm1::MemoChange() {
    applyEditRule(*this, editmenu::textChanged);
}

void TForm1::MemoSelectionChange() {
    const bool selected = Memo->selectionLength() > 0;
    applyEditRule(*this, [&](editmenu::Entries& e) { editmenu::selectionChanged(e, selected); });
}

// The clipboard poller: finds out whether the clipboard holds text from the formats it offers
// (clipboardoffer.h), never taking the text itself, so the probe stays empty. Pending events
// run in the middle, so a command may run nested inside a tick (Qt never starts this timer's
// handler again from inside itself, so a nested tick does not). Whether a tick looks at all
// and what text found there does are the Edit menu's rules (editmenu.h); this handler only
// asks the platform. Another program is asked without waiting for it: its answer shows at a
// later tick, and one that does not answer is asked again only now and then.
void TForm1::Timer1Timer() {
    Memo1->clear();
    QCoreApplication::processEvents();
    if (!editmenu::pollerLooks(editEntries(*this)))
        return;
    if (clipboardoffer::ask() == clipboardoffer::Offer::Text)
        applyEditRule(*this, editmenu::clipboardHasText);
}

// ---------------------------------------------------------------------------------------------
// Format and help commands

void TForm1::WordWrap1Click() {
    Memo->setWordWrap(!Memo->wordWrap());
    WordWrap1->setChecked(Memo->wordWrap());
}

void TForm1::SetFontSize1Click() {
    const QString current = QString::number(Memo->fontPointSize());
    bool ok = false;
    QString text =
        QInputDialog::getText(this, QStringLiteral("Font Size..."), QStringLiteral("Size (pt)"),
                              QLineEdit::Normal, current, &ok);
    if (!ok)
        text = current; // Cancel gives back the default text, so the size is set to itself
    Memo->setFontPointSize(StrToInt(text.toStdU16String()));
}

void TForm1::Changelog1Click() {
    ShowInformation(this, QString::fromLatin1(messagetexts::Changelog));
}

void TForm1::N8Click() {
    ShowInformation(this, QString::fromLatin1(messagetexts::About));
}

void TForm1::Vista1Click() {
    ShowInformation(this, QString::fromLatin1(messagetexts::Vista));
}
