// The window's design (menus, accelerators, the editor), its message handling and the
// handlers of its commands; the Edit menu's are in form1edit.cpp.
#include "form1.h"

#include "documentfile.h"
#include "droptarget.h"
#include "gotoline.h"
#include "inputdialog.h"
#include "latebinding.h"
#include "menubar.h"
#include "messagetexts.h"
#include "printing.h"
#include "printprogress.h"
#include "screenplacement.h"
#include "scrivoraerror.h"
#include "startupsteps.h"
#include "strtoint.h"
#include "win32names.h"
#include "winsettings.h"

#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <utility>

std::filesystem::path CurrentFileName;
TWindowSettings WindowSettings;

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr int kMemoId = 1;

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), n);
    return text;
}

// Adds a monitor's work area to the list `out` points to, the primary monitor's first.
BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    auto& areas = *reinterpret_cast<std::vector<ScreenRect>*>(out);
    const RECT& w = info.rcWork;
    const ScreenRect area{int(w.left), int(w.top), int(w.right - w.left), int(w.bottom - w.top)};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        areas.insert(areas.begin(), area);
    else
        areas.push_back(area);
    return TRUE;
}

// The monitors' work areas (without the task bar), the primary one first.
std::vector<ScreenRect> workAreas() {
    std::vector<ScreenRect> areas;
    EnumDisplayMonitors(nullptr, nullptr, addWorkArea, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

// The window's outer bounds from the settings record, frame and title bar included, in screen
// pixels, as this program always stored them (the Qt program keeps the bounds inside the
// frame): as stored unless their top strip is off every monitor or they are larger than the
// monitor (screenplacement.h).
ScreenRect placedBounds(const TWindowSettings& s) {
    return placeOnScreens({s.Left, s.Top, s.Width, s.Height}, workAreas());
}

// Where the window is made: where the settings record places it, or the first run's place.
ScreenRect startingBounds(const std::optional<WindowSettingsBytes>& saved) {
    return saved ? placedBounds(decodeWindowSettings(*saved)) : ScreenRect{275, 243, 800, 600};
}

// A window's normal bounds (WINDOWPLACEMENT) are in workspace coordinates, which start at the
// top left corner of the primary monitor's work area; the settings record keeps screen ones.
POINT workspaceOrigin() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return {0, 0};
    return {info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

enum class FileDialog { Open, SaveAs };

// The system's Open or Save As dialog over every file, `offered` in its name box; the name
// chosen, empty when it was cancelled. Open takes only a file that exists; Save As asks before
// an existing one is replaced.
std::filesystem::path askFileName(HWND owner, FileDialog kind, const std::wstring& offered) {
    std::wstring name(32768, L'\0');
    offered.copy(name.data(), name.size() - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = L"All files (*.*)\0*.*\0";
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = DWORD(name.size());
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                OFN_NOCHANGEDIR; // the folder chosen stays free to be removed or renamed
    ofn.Flags |= kind == FileDialog::Open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT;
    const bool chosen = kind == FileDialog::Open
                            ? LATE_BOUND(L"comdlg32.dll", GetOpenFileNameW)(&ofn)
                            : LATE_BOUND(L"comdlg32.dll", GetSaveFileNameW)(&ofn);
    if (!chosen)
        return {};
    name.resize(name.find(L'\0'));
    return name;
}

// The fixed texts are Latin-1.
std::wstring fromLatin1(const char* text) {
    std::wstring out;
    for (; *text; ++text)
        out += wchar_t(static_cast<unsigned char>(*text));
    return out;
}

// The keys of the find bar and go to line, which have no menu entries.
constexpr ACCEL kFindKeys[] = {
    {FVIRTKEY | FCONTROL, 'F', TForm1::Find1},
    {FVIRTKEY, VK_F3, TForm1::FindNext1},
    {FVIRTKEY | FSHIFT, VK_F3, TForm1::FindPrevious1},
    {FVIRTKEY | FCONTROL, 'G', TForm1::GoToLine1},
};

} // namespace

void ShowErrorMessage(HWND parent, const std::string& utf8Message) {
    std::wstring text = wide(utf8Message);
    if (!text.empty() && text.back() > L'.')
        text += L'.';
    MessageBoxW(parent, text.c_str(), L"Scrivora", MB_OK | MB_ICONERROR);
}

void ShowInformation(HWND parent, const std::wstring& text) {
    MessageBoxW(parent, text.c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
}

TForm1::TForm1(std::vector<std::wstring> arguments) : arguments_(std::move(arguments)) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TForm1::windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, L"MAINICON");
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(RGB(0x00, 0x00, 0x80)); // navy around the editor
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
        registered = true;
    }
    startupStep("window_class");
    buildDesign();
    dispatch([this] { FormCreate(); });
}

TForm1::~TForm1() {
    Memo1.reset();
    if (hwnd_)
        DestroyWindow(hwnd_);
    if (PopupMenu1)
        DestroyMenu(PopupMenu1);
    if (accelerators_)
        DestroyAcceleratorTable(accelerators_);
}

void TForm1::buildDesign() {
    MainMenu = buildMenuBar();
    File1 = GetSubMenu(MainMenu, 0);
    Edit1 = GetSubMenu(MainMenu, 1);
    Format1 = GetSubMenu(MainMenu, 2);
    About1 = GetSubMenu(MainMenu, 3);
    PopupMenu1 = buildMenu({{Undo2, L"Undo", false},
                            {0, nullptr},
                            {Cut2, L"Cut", false},
                            {Copy2, L"Copy", false},
                            {Paste2, L"Paste", false},
                            {Delete2, L"Delete", false},
                            {0, nullptr},
                            {SelectAll2, L"Select All"}});

    ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'N', New1},  {FVIRTKEY | FCONTROL, 'O', Rpen1},
        {FVIRTKEY | FCONTROL, 'S', Save1}, {FVIRTKEY | FCONTROL, 'P', Print1},
        {FVIRTKEY | FCONTROL, 'Z', Undo1}, {FVIRTKEY | FCONTROL, 'X', Cut1},
        {FVIRTKEY | FCONTROL, 'C', Copy1}, {FVIRTKEY | FCONTROL, 'V', Paste1},
        {FVIRTKEY, VK_DELETE, Delete1},    {FVIRTKEY | FCONTROL, 'A', SelectAll1},
    };
    std::vector<ACCEL> allKeys(std::begin(keys), std::end(keys));
    allKeys.insert(allKeys.end(), std::begin(kFindKeys), std::end(kFindKeys));
    accelerators_ = CreateAcceleratorTableW(allKeys.data(), int(allKeys.size()));
    startupStep("menus");

    // The settings file is read once, here: the window is made where it says, and FormCreate
    // takes the rest of the record (or reports why the file could not be read).
    try {
        savedSettings_ = readSettings();
    } catch (...) {
        settingsError_ = std::current_exception();
    }
    const ScreenRect bounds = startingBounds(savedSettings_);
    // The editor and the find bar paint their own places: the navy is painted only where
    // neither lies, not first under them too.
    hwnd_ = CreateWindowExW(WS_EX_ACCEPTFILES, kClassName, L"Scrivora",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, bounds.left, bounds.top,
                            bounds.width, bounds.height, nullptr, MainMenu,
                            GetModuleHandleW(nullptr), this);
    startupStep("window");
    Memo1 = std::make_unique<Memo>(hwnd_, kMemoId);
    Memo1->OnChange = [this] { MemoChange(); };
    Memo1->OnSelectionChange = [this] { MemoSelectionChange(); };
    Memo1->OnDropFile = [this](const std::filesystem::path& name) { OpenFile(name); };
    Memo1->OnDrop = [this](const std::function<void()>& drop) { return dispatch(drop); };
    RECT client{};
    GetClientRect(hwnd_, &client);
    MoveWindow(Memo1->handle(), 0, 0, client.right, client.bottom, FALSE);
    startupStep("editor");
    Clipboard1 = std::make_unique<Clipboard>(hwnd_);
    SetTimer(hwnd_, Timer1, 250, nullptr);
    FindBar1 =
        std::make_unique<FindBar>(hwnd_, Memo1->handle(), Memo1->core(),
                                  [this](const std::function<void()>& f) { return dispatch(f); });
    startupStep("find_bar");
}

bool TForm1::dispatch(const std::function<void()>& handler) noexcept {
    std::string message;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowErrorMessage(hwnd_, message);
    return false;
}

LRESULT CALLBACK TForm1::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return form ? form->handle(message, wParam, lParam)
                : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) <= 1 && lParam == 0) { // a menu entry or an accelerator
            command(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (Memo1)
            SetFocus(Memo1->handle()); // the keyboard goes to the editor
        return 0;
    case WM_SIZE:
        if (Memo1)
            MoveWindow(Memo1->handle(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        if (Memo1 && FindBar1 && FindBar1->visible()) // the find bar below the editor
            MoveWindow(Memo1->handle(), 0, 0, LOWORD(lParam),
                       FindBar1->place(LOWORD(lParam), HIWORD(lParam)), TRUE);
        return 0;
    case WM_CONTEXTMENU:
        if (Memo1 && reinterpret_cast<HWND>(wParam) == Memo1->handle()) {
            TrackPopupMenu(PopupMenu1, TPM_RIGHTBUTTON, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                           0, hwnd_, nullptr);
            return 0;
        }
        break;
    case WM_DROPFILES: {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        const std::filesystem::path name = firstDroppedFile(drop);
        LATE_BOUND(L"shell32.dll", DragFinish)(drop);
        if (!name.empty())
            dispatch([&] { OpenFile(name); });
        return 0;
    }
    // The clipboard, its poller and the menu states it decides.
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
        if (Clipboard1)
            Clipboard1->handle(message, wParam);
        return 0;
    case WM_TIMER:
        if (wParam == Timer1) {
            dispatch([this] { Timer1Timer(); });
            return 0;
        }
        break;
    case WM_CLOSE:
        // When the settings cannot be written, the error has been shown and the window stays.
        if (dispatch([this] { FormClose(); }))
            DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        if (OnDestroy)
            OnDestroy();
        return 0;
    case WM_NCDESTROY: {
        const HWND hwnd = hwnd_;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Every menu entry and accelerator reaches its handler here, through dispatch().
void TForm1::command(WORD id) {
    void (TForm1::*handler)() = nullptr;
    switch (id) {
    case New1:
        handler = &TForm1::New1Click;
        break;
    case Rpen1:
        handler = &TForm1::Rpen1Click;
        break;
    case Save1:
        handler = &TForm1::Save1Click;
        break;
    case SaveAs1:
        handler = &TForm1::SaveAs1Click;
        break;
    case Exit1:
        handler = &TForm1::Exit1Click;
        break;
    case Changelog1:
        handler = &TForm1::Changelog1Click;
        break;
    case N8:
        handler = &TForm1::N8Click;
        break;
    case Vista1:
        handler = &TForm1::Vista1Click;
        break;
    // Edit and Format entries; the context menu's call the same handlers.
    case Undo1:
    case Undo2:
        handler = &TForm1::Undo1Click;
        break;
    case Delete1:
    case Delete2:
        handler = &TForm1::Delete1Click;
        break;
    case SelectAll1:
    case SelectAll2:
        handler = &TForm1::SelectAll1Click;
        break;
    case WordWrap1:
        handler = &TForm1::WordWrap1Click;
        break;
    case SetFontSize1:
        handler = &TForm1::SetFontSize1Click;
        break;
    // The clipboard, printing, find and go to line.
    case Cut1:
    case Cut2:
        handler = &TForm1::Cut1Click;
        break;
    case Copy1:
    case Copy2:
        handler = &TForm1::Copy1Click;
        break;
    case Paste1:
    case Paste2:
        handler = &TForm1::Paste1Click;
        break;
    case Print1:
        handler = &TForm1::Print1Click;
        break;
    case Find1:
        handler = &TForm1::FindBar1Open;
        break;
    case FindNext1:
        handler = &TForm1::FindNext1Click;
        break;
    case FindPrevious1:
        handler = &TForm1::FindPrevious1Click;
        break;
    case GoToLine1:
        handler = &TForm1::GoToLine1Click;
        break;
    default:
        return;
    }
    dispatch([this, handler] { (this->*handler)(); });
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm1::FormCreate() {
    LoadSettings();
    startupStep("settings");
    OpenStartupDocument();
    startupStep("document");
}

void TForm1::FormClose() {
    SaveSettings();
}

// The run starts with a zero record; a whole one from the file sets the window's state, the
// font size and word wrap.
void TForm1::LoadSettings() {
    WindowSettings = {};
    if (settingsError_)
        std::rethrow_exception(std::exchange(settingsError_, nullptr));
    if (!savedSettings_)
        return;
    // The window was made where the record places it (buildDesign).
    WindowSettings = decodeWindowSettings(*savedSettings_);
    const TWindowSettings& s = WindowSettings;
    Maximized = s.Maximized == 1;
    Memo1->setFontPointSize(s.FontSize);
    Memo1->setWordWrap(s.WordWrap != 0);
    CheckMenuItem(Format1, WordWrap1, Memo1->wordWrap() ? MF_CHECKED : MF_UNCHECKED);
}

// Stores the window's normal outer bounds (screen pixels) and state in the run's record and
// writes the file.
void TForm1::SaveSettings() {
    TWindowSettings& s = WindowSettings;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd_, &placement);
    const RECT& r = placement.rcNormalPosition;
    const POINT origin = workspaceOrigin();
    s.Left = windowCoordinate(r.left + origin.x);
    s.Top = windowCoordinate(r.top + origin.y);
    s.Width = windowCoordinate(r.right - r.left);
    s.Height = windowCoordinate(r.bottom - r.top);
    s.Maximized = IsZoomed(hwnd_) && !IsIconic(hwnd_) ? 1 : 0;
    s.FontSize = std::uint8_t(Memo1->fontPointSize());
    s.WordWrap = Memo1->wordWrap() ? 1 : 0;
    writeSettingsFile(settingsFilePath(), encodeWindowSettings(s));
}

void TForm1::OpenStartupDocument() {
    if (arguments_.empty())
        return;
    CurrentFileName = arguments_.front();
    Memo1->setDocument(loadDocument(CurrentFileName));
}

// Empties the document as an ordinary edit and forgets its name; no question is asked.
void TForm1::New1Click() {
    Memo1->clear();
    CurrentFileName.clear();
}

void TForm1::Rpen1Click() {
    const std::filesystem::path name = askFileName(hwnd_, FileDialog::Open, {});
    if (!name.empty())
        OpenFile(name);
}

// A load that fails throws before anything changes: the text and the name stay as they were.
void TForm1::OpenFile(const std::filesystem::path& path) {
    Memo1->setDocument(loadDocument(path));
    CurrentFileName = path;
}

void TForm1::saveTo(const std::filesystem::path& path) {
    saveDocument(Memo1->document(), path);
}

void TForm1::Save1Click() {
    if (CurrentFileName.empty()) {
        SaveAs1Click();
        return;
    }
    saveTo(CurrentFileName);
}

// Offers the bare file name; the dialog asks before an existing file is replaced.
void TForm1::SaveAs1Click() {
    const std::filesystem::path name =
        askFileName(hwnd_, FileDialog::SaveAs, CurrentFileName.filename().native());
    if (name.empty())
        return;
    CurrentFileName = name;
    saveTo(CurrentFileName);
}

// No question about unsaved changes.
void TForm1::Exit1Click() {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TForm1::Changelog1Click() {
    ShowInformation(hwnd_, fromLatin1(messagetexts::Changelog));
}

void TForm1::N8Click() {
    ShowInformation(hwnd_, fromLatin1(messagetexts::About));
}

void TForm1::Vista1Click() {
    ShowInformation(hwnd_, fromLatin1(messagetexts::Vista));
}

// ---------------------------------------------------------------------------------------------
// Format commands

void TForm1::WordWrap1Click() {
    Memo1->setWordWrap(!Memo1->wordWrap());
    CheckMenuItem(Format1, WordWrap1, Memo1->wordWrap() ? MF_CHECKED : MF_UNCHECKED);
}

// Cancel leaves the size as it was; the text entered is converted as the Qt program converts
// it, and one that is no number shows the error box.
void TForm1::SetFontSize1Click() {
    const std::wstring current = std::to_wstring(Memo1->fontPointSize());
    std::wstring text = current;
    if (!InputQuery(hwnd_, L"Font Size...", L"Size (pt)", text))
        text = current;
    Memo1->setFontPointSize(
        StrToInt(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size())));
}

// ---------------------------------------------------------------------------------------------
// Printing

void TForm1::Print1Click() {
    const std::wstring printer = PrinterName.empty() ? defaultPrinterName() : PrinterName;
    if (printer.empty())
        throw ScrivoraError(messagetexts::NoDefaultPrinter);
    const PrintFace face{Memo1->vgaFont(), Memo1->faceName(), Memo1->cellSize()};
    // A long print shows how far it has come and can be cancelled there; the window is
    // disabled meanwhile, and a cancelled job is withdrawn whole.
    PrintProgressWindow progress(hwnd_);
    printDocument(
        Memo1->document(), face, printer, CurrentFileName.wstring(),
        [&](std::int64_t, double done) { return progress.step(done); }, PrintFile);
}

// ---------------------------------------------------------------------------------------------
// Find and go to line

void TForm1::FindBar1Open() {
    FindBar1->open();
}

void TForm1::FindNext1Click() {
    FindBar1->findNext();
}

void TForm1::FindPrevious1Click() {
    FindBar1->findPrevious();
}

void TForm1::GoToLine1Click() {
    goToLine(hwnd_, Memo1->core());
    InvalidateRect(Memo1->handle(), nullptr, TRUE);
}

// In the find bar's field, Ctrl+Z, X, C, V, A and Delete edit the field, not the document.
bool TForm1::fieldKeepsKey(const MSG& msg) const {
    if (!FindBar1 || !FindBar1->visible() || msg.hwnd != FindBar1->field() ||
        msg.message != WM_KEYDOWN)
        return false;
    if (msg.wParam == VK_DELETE)
        return true;
    return GetKeyState(VK_CONTROL) < 0 &&
           std::wstring(L"ZXCVA").find(wchar_t(msg.wParam)) != std::wstring::npos;
}
