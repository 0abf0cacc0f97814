// TForm1: Scrivora's one window. Its design (the editor, two hidden plain edits, the clipboard
// timer, the main and context menus, the file dialogs), the binding of every menu entry and
// event to its handler through one guarded dispatcher, and the handlers themselves.
#pragma once

#include "dostextedit.h"
#include "findbar.h"
#include "hiddenedit.h"
#include "lazyfiledialog.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class ArtPane;
class DocumentLoader;
class ProgressPanel;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QMenuBar;
class QResizeEvent;
class QTimer;

// The path of the current document as the user or the command line gave it; empty while the
// document has no name. Lives for the whole run.
extern QString CurrentFileName;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` are the program's arguments without the program's own name. The design is
    // built and `FormCreate` runs here, so the settings and the start-up document are in place
    // before the window is first shown.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Where the window goes when first shown: centred, unless saved settings placed it.
    enum class TPlacement { poScreenCenter, poDesigned };
    TPlacement Placement = TPlacement::poScreenCenter;

    // The program's arguments, without the program's own name.
    const QStringList Arguments;

    // --- Components, in tab order
    DosTextEdit* Memo = nullptr; // the editor; holds the one document
    HiddenEdit* Memo1 = nullptr; // hidden: the clipboard probe
    HiddenEdit* Memo3 = nullptr; // hidden: the clipboard stash of Delete
    QTimer* Timer1 = nullptr;    // the clipboard poller, every 250 ms

    QMenuBar* MainMenu = nullptr;
    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Rpen1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* N4 = nullptr;
    QAction* SelectAll1 = nullptr;
    QMenu* Format1 = nullptr;
    QAction* WordWrap1 = nullptr;
    QAction* N7 = nullptr;
    QAction* SetFontSize1 = nullptr;
    QMenu* About1 = nullptr;
    QAction* Changelog1 = nullptr;
    QAction* N8 = nullptr;
    QAction* Vista1 = nullptr;

    QMenu* PopupMenu1 = nullptr; // the editor's context menu; no shortcuts
    QAction* Undo2 = nullptr;
    QAction* N5 = nullptr;
    QAction* Cut2 = nullptr;
    QAction* Copy2 = nullptr;
    QAction* Paste2 = nullptr;
    QAction* Delete2 = nullptr;
    QAction* N6 = nullptr;
    QAction* SelectAll2 = nullptr;

    // Each builds its dialog (FileDialog, filedialog.h, which also reaches names whose bytes
    // are not UTF-8) only while it runs, and carries what it remembers from one run to the
    // next, so each starts where it was last used (lazyfiledialog.h). OpenDialog picks an
    // existing file, SaveDialog any name and asks before an existing file is replaced.
    LazyFileDialog* OpenDialog = nullptr;
    LazyFileDialog* SaveDialog = nullptr;

    // --- Loading. A file is read on a thread of its own; the document is replaced only once
    // all of it has been read, and until then the commands that would edit, replace, save or
    // print the document are refused. After about 0.3 s the progress panel shows how far the
    // load got, with Cancel; a cancelled load ends as a failed one.
    DocumentLoader* Loader = nullptr;
    ProgressPanel* Progress = nullptr; // also shows a long save, without Cancel
    bool isLoading() const;
    void cancelLoading();

    // Beyond the menus, reached by keys: the find bar at the bottom (Ctrl+F, F3, Shift+F3),
    // made the first time it is asked for, so the window's first frame does without it.
    FindBar* findBar();

    // --- Handlers. Each runs through dispatch(), which shows what it lets through.
    // File commands
    void New1Click();
    void Rpen1Click();
    void Save1Click();
    void SaveAs1Click();
    void Print1Click();
    void Exit1Click();
    // Edit commands and menu state
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Delete1Click();
    void SelectAll1Click();
    void MemoChange();
    void MemoSelectionChange();
    void Timer1Timer();
    // Format and help commands
    void WordWrap1Click();
    void SetFontSize1Click();
    void Changelog1Click();
    void N8Click();
    void Vista1Click();
    // Window events
    void FormCreate();
    void FormClose();
    void FormResize();
    // Opens a file as Open does once its dialog has chosen it: also a file dropped on the
    // window.
    void OpenFile(const QString& path);
    // The steps of FormCreate and FormClose: the settings record applied to the window and
    // gathered from it (settings.h keeps the record and its file), and the document named by
    // the first argument.
    void LoadSettings();
    void SaveSettings();
    void OpenStartupDocument();

    // The one place where the window calls a handler: any error the handler lets through is
    // shown by the default error handler and the program goes on. Returns whether the
    // handler completed.
    bool dispatch(void (TForm1::*handler)()) noexcept;
    bool dispatch(const std::function<void()>& handler) noexcept;

    // The window offers no menu of its bars: its menus are exactly the designed ones.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildDesign();
    void bindEvents();
    void startLoading(const QString& path, bool atStartup);
    void finishLoading();
    void showLoadProgress();
    void placeProgress();
    void saveTo(const QString& path);

    QTimer* progressTimer_ = nullptr; // watches a load while it runs
    QElapsedTimer loadClock_;
    QString loadingPath_;
    bool loadingAtStartup_ = false;
    FindBar* findBar_ = nullptr; // see findBar()
    ArtPane* artPane_ = nullptr; // the art view's keys (F2, Ctrl+E, Ctrl+I)
};
