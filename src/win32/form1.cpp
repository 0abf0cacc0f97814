// The window's design (menus, accelerators, the editor), its message handling and the
// handlers of its commands.
#include "form1.h"

#include "documentfile.h"
#include "messagetexts.h"
#include "scrivoraerror.h"
#include "win32names.h"
#include "winsettings.h"

#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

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

// The fixed texts are Latin-1.
std::wstring fromLatin1(const char* text) {
    std::wstring out;
    for (; *text; ++text)
        out += wchar_t(static_cast<unsigned char>(*text));
    return out;
}

struct Entry {
    WORD id; // 0 for a separator
    const wchar_t* caption;
    bool enabled = true;
};

HMENU buildMenu(std::initializer_list<Entry> entries) {
    HMENU menu = CreatePopupMenu();
    for (const Entry& e : entries) {
        if (e.id == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING | (e.enabled ? MF_ENABLED : MF_GRAYED), e.id, e.caption);
    }
    return menu;
}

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

HMENU TForm1::buildMenuBar() {
    const HMENU file = buildMenu({{New1, L"New               \tCtrl+N"},
                                  {Rpen1, L"Open...\tCtrl+O"},
                                  {Save1, L"Save\tCtrl+S"},
                                  {SaveAs1, L"Save As..."},
                                  {0, nullptr},
                                  {Print1, L"Print\tCtrl+P"},
                                  {0, nullptr},
                                  {Exit1, L"Exit"}});
    const HMENU edit = buildMenu({{Undo1, L"Undo           \tCtrl+Z", false},
                                  {0, nullptr},
                                  {Cut1, L"Cut\tCtrl+X", false},
                                  {Copy1, L"Copy\tCtrl+C", false},
                                  {Paste1, L"Paste\tCtrl+V", false},
                                  {Delete1, L"Delete\tDel", false},
                                  {0, nullptr},
                                  {SelectAll1, L"Select All\tCtrl+A"}});
    const HMENU format =
        buildMenu({{WordWrap1, L"Word Wrap"}, {0, nullptr}, {SetFontSize1, L"Font Size..."}});
    const HMENU help =
        buildMenu({{Changelog1, L"Changelog"}, {N8, L"About Scrivora"}, {Vista1, L"Vista"}});
    const HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"Edit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(format), L"Format");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Help");
    return bar;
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
    accelerators_ = CreateAcceleratorTableW(keys, int(std::size(keys)));

    hwnd_ = CreateWindowExW(WS_EX_ACCEPTFILES, kClassName, L"Scrivora", WS_OVERLAPPEDWINDOW, 275,
                            243, 800, 600, nullptr, MainMenu, GetModuleHandleW(nullptr), this);
    Memo1 = std::make_unique<Memo>(hwnd_, kMemoId);
    RECT client{};
    GetClientRect(hwnd_, &client);
    MoveWindow(Memo1->handle(), 0, 0, client.right, client.bottom, FALSE);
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
    case WM_SIZE:
        if (Memo1)
            MoveWindow(Memo1->handle(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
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
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        std::wstring name(length, L'\0');
        DragQueryFileW(drop, 0, name.data(), length + 1);
        DragFinish(drop);
        dispatch([&] { OpenFile(name); });
        return 0;
    }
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
    default:
        return;
    }
    dispatch([this, handler] { (this->*handler)(); });
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm1::FormCreate() {
    LoadSettings();
    OpenStartupDocument();
}

void TForm1::FormClose() {
    SaveSettings();
}

// The run starts with a zero record; a whole one from the file places the window.
void TForm1::LoadSettings() {
    WindowSettings = {};
    const std::optional<WindowSettingsBytes> bytes = readSettingsFile(settingsFilePath());
    if (!bytes)
        return;
    WindowSettings = decodeWindowSettings(*bytes);
    const TWindowSettings& s = WindowSettings;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd_, &placement);
    placement.rcNormalPosition = {s.Left, s.Top, s.Left + s.Width, s.Top + s.Height};
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(hwnd_, &placement);
    Maximized = s.Maximized == 1;
}

// Stores the window's normal bounds and state in the run's record and writes the file.
void TForm1::SaveSettings() {
    TWindowSettings& s = WindowSettings;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd_, &placement);
    const RECT& r = placement.rcNormalPosition;
    s.Left = std::int16_t(r.left);
    s.Top = std::int16_t(r.top);
    s.Width = std::int16_t(r.right - r.left);
    s.Height = std::int16_t(r.bottom - r.top);
    s.Maximized = IsZoomed(hwnd_) && !IsIconic(hwnd_) ? 1 : 0;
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
    wchar_t name[32768] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = L"All files (*.*)\0*.*\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = DWORD(std::size(name));
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                OFN_NOCHANGEDIR; // the folder chosen stays free to be removed or renamed
    if (!GetOpenFileNameW(&ofn))
        return;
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
    wchar_t name[32768] = {};
    CurrentFileName.filename().native().copy(name, std::size(name) - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = L"All files (*.*)\0*.*\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = DWORD(std::size(name));
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                OFN_NOCHANGEDIR; // the folder chosen stays free to be removed or renamed
    if (!GetSaveFileNameW(&ofn))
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
