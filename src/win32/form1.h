// TForm1: the main window of the Windows program, with its menus, accelerators, context menu
// and handlers under the same names as in the Qt program. The handlers are short: they call
// the core, the file functions and the dialogs; errors they let through are shown by
// dispatch() in the error box.
#pragma once

#include "clipboard.h"
#include "findbar.h"
#include "memo.h"
#include "settingsrecord.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

// The name of the document being edited; empty for a new one.
extern std::filesystem::path CurrentFileName;
// The one settings record of the run: filled by LoadSettings, rebuilt by SaveSettings.
extern TWindowSettings WindowSettings;

class TForm1 {
public:
    // Menu commands, also the ids of the accelerators.
    enum Command : WORD {
        New1 = 100,
        Rpen1,
        Save1,
        SaveAs1,
        Print1,
        Exit1,
        Undo1 = 200,
        Cut1,
        Copy1,
        Paste1,
        Delete1,
        SelectAll1,
        WordWrap1 = 300,
        SetFontSize1,
        Changelog1 = 400,
        N8,
        Vista1,
        Undo2 = 500,
        Cut2,
        Copy2,
        Paste2,
        Delete2,
        SelectAll2,
        // Keys beyond the menus: the find bar and go to line.
        Find1 = 600,
        FindNext1,
        FindPrevious1,
        GoToLine1,
    };

    // `arguments` are the program's arguments without its own name. The window is made, not
    // shown; FormCreate runs here.
    explicit TForm1(std::vector<std::wstring> arguments);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND handle() const { return hwnd_; }
    // Whether the window is to be shown maximized, as the settings had it.
    bool Maximized = false;
    // Called when the window is gone (closed by Exit or by the user); the program ends its
    // message loop here.
    std::function<void()> OnDestroy;
    HACCEL accelerators() const { return accelerators_; }
    // The menu bar with its four menus, as the window has it (also for the start-up
    // benchmark's bare window).
    static HMENU buildMenuBar();

    // The window's message loop step: the accelerators first, those of entries that are off
    // excepted, so that their keys reach the editor (Del deletes a character, Ctrl+Z undoes).
    bool translate(MSG& msg) const;

    // --- Components
    std::unique_ptr<Memo> Memo1; // the editor
    HMENU MainMenu = nullptr;
    HMENU File1 = nullptr, Edit1 = nullptr, Format1 = nullptr, About1 = nullptr;
    HMENU PopupMenu1 = nullptr; // the editor's context menu; no shortcuts

    // --- Handlers
    void New1Click();
    void Rpen1Click();
    void Save1Click();
    void SaveAs1Click();
    void Exit1Click();
    void Changelog1Click();
    void N8Click();
    void Vista1Click();
    void FormCreate();
    // --- Edit and Format handlers, and the Edit entries kept from the editor's changes
    void Undo1Click();
    void Delete1Click();
    void SelectAll1Click();
    void WordWrap1Click();
    void SetFontSize1Click();
    void MemoChange();
    void MemoSelectionChange();
    void FormClose();
    // The steps of FormCreate and FormClose: the settings record applied to the window and
    // gathered from it (winsettings.h keeps its file), and the document named by the first
    // argument. The font size and word wrap are kept as read.
    void LoadSettings();
    void SaveSettings();
    void OpenStartupDocument();
    void OpenFile(const std::filesystem::path& path);

    // --- The clipboard, its poller, printing, find and go to line
    std::unique_ptr<Clipboard> Clipboard1; // what Copy and Cut offered
    static constexpr UINT_PTR Timer1 = 1;  // the clipboard poller, every 250 ms
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Timer1Timer();
    // The whole document on the default printer (or on PrinterName when one is set), with no
    // dialog; the job is titled with the document's path. A progress window with Cancel
    // shows while it runs (printprogress.h). PrintFile, when set, takes the job's output
    // instead of the printer.
    void Print1Click();
    std::wstring PrinterName;
    std::wstring PrintFile;
    // Ctrl+F, F3, Shift+F3 (findbar.h) and Ctrl+G (gotoline.h).
    std::unique_ptr<FindBar> FindBar1;
    void FindBar1Open();
    void FindNext1Click();
    void FindPrevious1Click();
    void GoToLine1Click();
    bool fieldKeepsKey(const MSG& msg) const;

    // The one place where the window calls a handler: any error it lets through is shown in
    // the error box and the program goes on. Returns whether the handler completed.
    bool dispatch(const std::function<void()>& handler) noexcept;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void buildDesign();
    void command(WORD id);
    void saveTo(const std::filesystem::path& path);

    const std::vector<std::wstring> arguments_;
    std::optional<WindowSettingsBytes> savedSettings_; // as the file held it at the start
    std::exception_ptr settingsError_;                 // why it could not be read
    HWND hwnd_ = nullptr;
    HACCEL accelerators_ = nullptr;
};

// The error box: captioned "Scrivora", the error icon, one OK button. A message gets a full
// stop at its end unless it ends in one (or another mark below it).
void ShowErrorMessage(HWND parent, const std::string& utf8Message);
// The information box: captioned "Information", the information icon, one OK button.
void ShowInformation(HWND parent, const std::wstring& text);
