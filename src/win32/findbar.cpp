/*
 * Runs the find bar: a hidden child window holding an edit field, a "Match case" box and a status
 * line, made on first use by make() and laid out by place() and relayout(). find() maps the
 * field's text to bytes through the glyph table and starts a Search from the selection. step()
 * advances that search one piece per posted kStep message, stops if the document's revision
 * changes, and then either selects the match or marks the field. The field is subclassed so
 * fieldMessage sees Enter, Escape and Alt-pad numbers before the edit control does. The window
 * procedures reach the object through the bar's user data and the field's property, and the
 * destructor clears both.
 */
#include "findbar.h"

#include "dosglyphs.h"

#include <string>

namespace {

constexpr wchar_t kClassName[] = L"ScrivoraFindBar";
// Posted to the bar itself, so steps interleave with input messages; barProc runs each one through
// guard_.
constexpr UINT kStep = WM_APP + 1; // the next step of a running search
constexpr int kHeight = 30;

// The digit of a key on the numeric pad, with Num Lock on or off; -1 for any other key.
int padDigit(WPARAM key, LPARAM flags) {
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return int(key - VK_NUMPAD0);
    // Bit 24 of lParam is the extended-key flag. The grey Home key has it and gives -1, while pad
    // 7 with Num Lock off arrives as VK_HOME without it and gives 7.
    if (flags & (1 << 24)) // an extended key: the arrows and the block above them, not the pad
        return -1;
    switch (key) {
    case VK_INSERT:
        return 0;
    case VK_END:
        return 1;
    case VK_DOWN:
        return 2;
    case VK_NEXT:
        return 3;
    case VK_LEFT:
        return 4;
    case VK_CLEAR:
        return 5;
    case VK_RIGHT:
        return 6;
    case VK_HOME:
        return 7;
    case VK_UP:
        return 8;
    case VK_PRIOR:
        return 9;
    default:
        return -1;
    }
}

} // namespace

FindBar::FindBar(HWND parent, HWND editor, EditorCore& core, Guard guard)
    : parent_(parent), editor_(editor), core_(core), guard_(std::move(guard)) {}

// The bar's windows, made when first needed: the window's start does without them.
void FindBar::make() {
    if (hwnd_)
        return;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &FindBar::barProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
        registered = true;
    }
    // Made without WS_VISIBLE, so the bar starts hidden and visible() is false. GWLP_USERDATA is
    // set only after this returns, so messages sent during creation go to DefWindowProcW.
    hwnd_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, kHeight,
                            parent_, nullptr, GetModuleHandleW(nullptr), this);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    field_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, hwnd_,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    matchCase_ = CreateWindowExW(0, L"BUTTON", L"Match case",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0,
                                 hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 0, hwnd_,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND w : {field_, matchCase_, status_})
        SendMessageW(w, WM_SETFONT, WPARAM(font_), FALSE);
    // The property is set before the subclass is installed because fieldProc reads it unchecked on
    // every message; its name must match the one in fieldProc and the destructor.
    SetPropW(field_, L"ScrivoraFindBar", this);
    fieldDefault_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FindBar::fieldProc)));
    // The same colour is passed to SetBkColor in barProc, so the text background matches the
    // brush.
    notFoundBrush_ = CreateSolidBrush(RGB(0xFF, 0xC8, 0xC8));
}

FindBar::~FindBar() {
    // Putting the edit control's own procedure back first keeps fieldProc from being reached for a
    // bar that no longer exists.
    if (IsWindow(field_)) {
        SetWindowLongPtrW(field_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldDefault_));
        RemovePropW(field_, L"ScrivoraFindBar");
    }
    if (IsWindow(hwnd_)) {
        // Clearing the user data first sends the messages of destruction to DefWindowProcW instead
        // of to this object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (notFoundBrush_)
        DeleteObject(notFoundBrush_);
}

// For example, an 800 by 600 client area puts the bar at y 570 with height 30 and leaves 570 for
// the editor; a hidden bar leaves all 600.
int FindBar::place(int width, int height) {
    if (!visible())
        return height;
    MoveWindow(hwnd_, 0, height - kHeight, width, kHeight, TRUE);
    relayout();
    return height - kHeight;
}

void FindBar::relayout() {
    // Fixed pixels: the field spans x 4 to 244, the box 254 to 354 and the status 364 to 564.
    MoveWindow(field_, 4, 4, 240, kHeight - 8, TRUE);
    MoveWindow(matchCase_, 254, 4, 100, kHeight - 8, TRUE);
    MoveWindow(status_, 364, 8, 200, kHeight - 12, TRUE);
}

// The parent lays its children out again with the bar shown or hidden.
void FindBar::open() {
    make();
    // Sending WM_SIZE with the current client size makes the parent lay out again, and its handler
    // calls place() now that the bar is visible.
    if (!visible()) {
        ShowWindow(hwnd_, SW_SHOWNA);
        RECT r{};
        GetClientRect(parent_, &r);
        SendMessageW(parent_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    SetFocus(field_);
    // Selecting the whole text lets the next typing replace the previous query.
    SendMessageW(field_, EM_SETSEL, 0, -1);
}

void FindBar::findNext() {
    find(Search::Direction::Forward);
}

void FindBar::findPrevious() {
    find(Search::Direction::Backward);
}

void FindBar::dismiss() {
    stop();
    if (visible()) {
        ShowWindow(hwnd_, SW_HIDE);
        RECT r{};
        GetClientRect(parent_, &r);
        SendMessageW(parent_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    SetFocus(editor_);
}

std::wstring FindBar::status() const {
    // A longer status text is cut to 127 characters.
    wchar_t text[128] = {};
    if (!status_)
        return {};
    GetWindowTextW(status_, text, 128);
    return text;
}

// Starts a search for the field's bytes from the selection: forwards from its end, backwards
// from its start.
void FindBar::find(Search::Direction direction) {
    make();
    stop();
    const int length = GetWindowTextLengthW(field_);
    if (length == 0) {
        open();
        return;
    }
    if (!visible())
        open();
    // The buffer has room for the terminator; it is then cut to the count actually copied.
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(field_, text.data(), int(text.size()))));
    std::string needle;
    bool missing = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
        // surrogate at the end is passed on alone.
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size()) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (const auto b = dosglyphs::fromUnicode(ch))
            needle.push_back(char(*b));
        else
            missing = true; // no byte shows it, so it is nowhere
    }
    // A character that no byte shows cannot occur in the document, so the result is "not found"
    // without searching.
    if (missing) {
        setNotFound(true);
        MessageBeep(MB_OK);
        return;
    }
    const Position start = core_.selectionStart();
    const Position from = direction == Search::Direction::Forward ? core_.selectionEnd() : start;
    const bool matchCase = SendMessageW(matchCase_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    search_.emplace(std::move(needle), matchCase, direction, from, core_.document().length());
    // The revision is kept so step() can tell that the document changed under the search.
    searchedRevision_ = core_.document().revision();
    step();
}

// One step of the running search; the next runs after the messages that came meanwhile.
void FindBar::step() {
    if (!search_)
        return;
    if (core_.document().revision() != searchedRevision_) { // it reads the document as it was
        stop();
        return;
    }
    // step() returns false while the search is unfinished. A progress of 0.437 shows "Searching...
    // 43%", and a kStep is queued for the next piece.
    if (!search_->step(core_.document())) {
        SetWindowTextW(
            status_,
            (L"Searching... " + std::to_wstring(int(search_->progress() * 100.0)) + L"%").c_str());
        PostMessageW(hwnd_, kStep, 0, 0);
        return;
    }
    // The match and the needle's length are read before stop() resets search_, which holds them.
    const std::optional<Position> match = search_->match();
    const Position length = Position(search_->needle().size());
    stop();
    setNotFound(!match);
    if (match) {
        core_.setSelection(*match, *match + length);
        InvalidateRect(editor_, nullptr, TRUE);
    } else {
        MessageBeep(MB_OK);
    }
}

void FindBar::stop() {
    // With search_ empty, a kStep still in the queue makes step() return at once.
    search_.reset();
    SetWindowTextW(status_, L"");
}

void FindBar::setNotFound(bool on) {
    notFound_ = on;
    InvalidateRect(field_, nullptr, TRUE);
}

LRESULT CALLBACK FindBar::barProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<FindBar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (bar) {
        switch (message) {
        case kStep:
            // guard_ shows any error thrown by step() instead of letting it leave the window
            // procedure.
            bar->guard_([bar] { bar->step(); });
            return 0;
        case WM_COMMAND:
            // What was found or not found no longer holds once the question changes.
            if ((HWND(lParam) == bar->field_ && HIWORD(wParam) == EN_CHANGE) ||
                (HWND(lParam) == bar->matchCase_ && HIWORD(wParam) == BN_CLICKED)) {
                bar->stop();
                bar->setNotFound(false);
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT:
            // Only a marked field gets the tinted brush; otherwise DefWindowProcW gives the
            // default colours.
            if (HWND(lParam) == bar->field_ && bar->notFound_) {
                SetBkColor(HDC(wParam), RGB(0xFF, 0xC8, 0xC8));
                return reinterpret_cast<LRESULT>(bar->notFoundBrush_);
            }
            break;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FindBar::fieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = static_cast<FindBar*>(GetPropW(hwnd, L"ScrivoraFindBar"));
    return bar->fieldMessage(message, wParam, lParam);
}

LRESULT FindBar::fieldMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN: {
        // Alt and a number on the numeric pad type the glyph of that byte when Alt is let go,
        // as in the editor.
        const bool alt = GetKeyState(VK_MENU) < 0;
        // GetKeyState is negative while Alt is held; a pad digit then feeds altNumber_ and never
        // reaches the edit control.
        if (const int digit = padDigit(wParam, lParam); alt && digit >= 0) {
            altNumber_.digit(digit);
            return 0;
        }
        // Bit 30 is the previous key state, so an auto-repeated Alt keeps the digits typed so far,
        // and so do Shift and Control.
        if (wParam != VK_MENU || !(lParam & (1 << 30))) // not Alt held down and repeating
            if (wParam != VK_SHIFT && wParam != VK_CONTROL)
                altNumber_.cancel(); // a fresh Alt, or any other key, starts over
        swallowChar_ = false;
        if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            const bool back = GetKeyState(VK_SHIFT) < 0;
            // Enter and Escape run through guard_ so their errors are shown like the menu
            // commands' errors.
            guard_([this, back] { back ? findPrevious() : findNext(); });
            return 0;
        }
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            guard_([this] { dismiss(); });
            return 0;
        }
        break;
    }
    case WM_SYSKEYUP:
    case WM_KEYUP:
        if (wParam == VK_MENU) {
            // release() yields a byte only when digits were collected; its glyph replaces the
            // selection as one UTF-16 unit, with undo allowed (TRUE).
            if (const std::optional<std::uint8_t> byte = altNumber_.release()) {
                const wchar_t glyph[2] = {wchar_t(dosglyphs::toUnicode(*byte)), 0};
                SendMessageW(field_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(glyph));
                // The character the system makes from the same Alt code comes next as WM_CHAR or
                // WM_SYSCHAR and is dropped.
                swallowChar_ = true;
                return 0;
            }
        }
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (swallowChar_) {
            swallowChar_ = false;
            return 0;
        }
        // Returning 0 keeps the characters of Enter and Escape, already handled on key down, out
        // of the field's text.
        if (wParam == L'\r' || wParam == 0x1B) // Enter and Escape are keys here, not text
            return 0;
        break;
    case WM_KILLFOCUS:
        // Losing the keyboard drops a half-typed Alt number.
        altNumber_.cancel();
        break;
    default:
        break;
    }
    return CallWindowProcW(fieldDefault_, field_, message, wParam, lParam);
}
