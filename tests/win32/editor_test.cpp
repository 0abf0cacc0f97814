// The editor control of the Windows program, driven with the messages the system sends it:
// keys and characters, clicks and drags, the wheel and the scroll bars; checked in the
// document's bytes, the caret and the selection, the rows shown, the painted cells, and the
// window's Edit and Format commands and entries.
#include "dialoganswerer.h"
#include "form1.h"
#include "gdiface.h"
#include "inputdialog.h"
#include "testfiles.h"
#include "winsettings.h"
#include "wintest.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

Document documentOf(std::string_view bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return Document(std::move(buffer), Position(bytes.size()));
}

// `count` lines "line NNNN" with CR LF, 11 bytes each.
std::string numberedLines(int count) {
    std::string text;
    char line[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "line %04d\r\n", i % 10000);
        text += line;
    }
    return text;
}

enum Modifier { Ctrl = 1, Shift = 2, Alt = 4 };

void setModifiers(int mods) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = mods & Ctrl ? 0x80 : 0;
    state[VK_SHIFT] = mods & Shift ? 0x80 : 0;
    state[VK_MENU] = mods & Alt ? 0x80 : 0;
    SetKeyboardState(state);
}

bool isGreyKey(UINT vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

// One thing the user does at the keyboard, as the messages the control receives.
struct Step {
    enum Kind { Key, Char, PadKey, AltUp } kind;
    UINT code = 0; // key code or character
    int mods = 0;
    UINT scan = 0; // PadKey: the pad's scan code, with Num Lock off
};
Step key(UINT vk, int mods = 0) {
    return {Step::Key, vk, mods};
}
Step chr(UINT c) {
    return {Step::Char, c};
}
// A key of the numeric pad with Num Lock off, Alt held: the grey key's code, not extended.
Step pad(UINT vk, UINT scan) {
    return {Step::PadKey, vk, Alt, scan};
}
Step altUp() {
    return {Step::AltUp};
}

LRESULT send(HWND w, const Step& s) {
    setModifiers(s.mods);
    LRESULT result = 0;
    switch (s.kind) {
    case Step::Key: {
        const UINT scan = MapVirtualKeyW(s.code, MAPVK_VK_TO_VSC);
        const LPARAM l = 1 | LPARAM(scan) << 16 | (isGreyKey(s.code) ? 1 << 24 : 0) |
                         (s.mods & Alt ? 1 << 29 : 0);
        result = SendMessageW(w, s.mods & Alt ? WM_SYSKEYDOWN : WM_KEYDOWN, s.code, l);
        break;
    }
    case Step::PadKey:
        result = SendMessageW(w, WM_SYSKEYDOWN, s.code, 1 | LPARAM(s.scan) << 16 | 1 << 29);
        break;
    case Step::Char:
        result = SendMessageW(w, WM_CHAR, s.code, 1);
        break;
    case Step::AltUp:
        result = SendMessageW(w, WM_KEYUP, VK_MENU,
                              1 | LPARAM(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC)) << 16 |
                                  LPARAM(3u << 30));
        break;
    }
    setModifiers(0);
    return result;
}

void sendCommand(const TForm1& form, WORD command) {
    SendMessageW(form.handle(), WM_COMMAND, command, 0);
}

// Runs the thread's messages (timers included) for `ms` milliseconds.
void pump(int ms) {
    const DWORD end = GetTickCount() + DWORD(ms);
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

LPARAM pointAt(int x, int y) {
    return MAKELPARAM(WORD(short(x)), WORD(short(y)));
}

// The control's client area as painted, read back pixel by pixel.
class Capture {
public:
    explicit Capture(const Memo& memo) {
        GetClientRect(memo.handle(), &client_);
        const HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, client_.right, client_.bottom);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        SendMessageW(memo.handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
        cell_ = memo.cellSize();
    }
    ~Capture() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF pixel(int x, int y) const { return GetPixel(dc_, x, y); }
    // How many of the cell's pixels are `colour`.
    int count(int col, int row, COLORREF colour) const {
        int n = 0;
        for (int y = 0; y < cell_.cy; ++y)
            for (int x = 0; x < cell_.cx; ++x)
                n += pixel(col * cell_.cx + x, row * cell_.cy + y) == colour;
        return n;
    }
    int area() const { return cell_.cx * cell_.cy; }

private:
    RECT client_{};
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    SIZE cell_{};
};

COLORREF inverted(COLORREF c) {
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

std::wstring clipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner))
        return L"<not opened>";
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void setClipboardText(HWND owner, const std::wstring& text) {
    CHECK(OpenClipboard(owner));
    EmptyClipboard();
    if (!text.empty()) {
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(data), text.c_str(), bytes);
        GlobalUnlock(data);
        SetClipboardData(CF_UNICODETEXT, data);
    }
    CloseClipboard();
}

bool grayed(HMENU menu, WORD id) {
    return GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED;
}

fs::path settingsFile() {
    return settingsFilePath();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Keys

TEST(keysEditAndMove) {
    struct Case {
        const char* name;
        std::string before;
        Position anchor, caret;
        std::vector<Step> steps;
        std::string after;
        Position anchorAfter, caretAfter;
    };
    const Case cases[] = {
        {"right", "ab\r\ncd", 0, 0, {key(VK_RIGHT)}, "ab\r\ncd", 1, 1},
        {"right over a line break", "ab\r\ncd", 2, 2, {key(VK_RIGHT)}, "ab\r\ncd", 4, 4},
        {"ctrl+right: next word",
         "one two three",
         0,
         0,
         {key(VK_RIGHT, Ctrl)},
         "one two three",
         4,
         4},
        {"ctrl+left: word start",
         "one two three",
         13,
         13,
         {key(VK_LEFT, Ctrl)},
         "one two three",
         8,
         8},
        {"shift+end selects the row",
         "one two\r\nx",
         0,
         0,
         {key(VK_END, Shift)},
         "one two\r\nx",
         0,
         7},
        {"ctrl+end, ctrl+shift+home",
         "ab\r\ncd",
         0,
         0,
         {key(VK_END, Ctrl), key(VK_HOME, Ctrl | Shift)},
         "ab\r\ncd",
         6,
         0},
        {"home", "ab\r\ncd", 6, 6, {key(VK_HOME)}, "ab\r\ncd", 4, 4},
        {"down keeps the column",
         "abcd\r\nx\r\nabcd",
         3,
         3,
         {key(VK_DOWN), key(VK_DOWN)},
         "abcd\r\nx\r\nabcd",
         12,
         12},
        {"shift+up selects",
         "abcd\r\nx\r\nabcd",
         12,
         12,
         {key(VK_UP, Shift)},
         "abcd\r\nx\r\nabcd",
         12,
         7},
        {"left closes a selection at its near end", "abcdef", 1, 4, {key(VK_LEFT)}, "abcdef", 1, 1},
        {"typing: characters as DOS bytes",
         "",
         0,
         0,
         {chr('H'), chr('i'), chr(0xE9), chr(0x2592)},
         "Hi\x82\xb1",
         4,
         4},
        {"a character without a DOS glyph types nothing", "ab", 1, 1, {chr(0x20AC)}, "ab", 1, 1},
        {"a character in two halves", "", 0, 0, {chr(0xD83D), chr(0xDE00)}, "", 0, 0},
        {"control characters come as keys",
         "ab",
         1,
         1,
         {chr(0x08), chr(0x0D), chr(0x1A)},
         "ab",
         1,
         1},
        {"typing replaces the selection", "abcdef", 1, 4, {chr('X')}, "aXef", 2, 2},
        {"enter: the document's LF", "ab\ncd", 1, 1, {key(VK_RETURN)}, "a\nb\ncd", 2, 2},
        {"enter: the document's CR LF", "ab\r\ncd", 1, 1, {key(VK_RETURN)}, "a\r\nb\r\ncd", 3, 3},
        {"backspace, delete", "abc", 1, 1, {key(VK_BACK), key(VK_DELETE)}, "c", 0, 0},
        {"delete a CR LF whole", "a\r\nb", 1, 1, {key(VK_DELETE)}, "ab", 1, 1},
        {"ctrl+delete: to the next word",
         "one two three",
         4,
         4,
         {key(VK_DELETE, Ctrl)},
         "one three",
         4,
         4},
        {"ctrl+backspace: to the word start",
         "one two three",
         8,
         8,
         {key(VK_BACK, Ctrl)},
         "one three",
         4,
         4},
        {"insert toggles overwrite",
         "abc",
         0,
         0,
         {key(VK_INSERT), chr('X'), key(VK_INSERT), chr('Y')},
         "XYbc",
         2,
         2},
        {"overwrite stops at the line break",
         "a\r\nb",
         0,
         0,
         {key(VK_INSERT), chr('X'), chr('Y'), key(VK_INSERT)},
         "XY\r\nb",
         2,
         2},
        {"tab types a TAB", "ab", 1, 1, {key(VK_TAB)}, "a\tb", 2, 2},
        {"alt+numpad 219 on Alt's release; the system's own character is dropped",
         "",
         0,
         0,
         {key(VK_MENU, Alt), key(VK_NUMPAD2, Alt), key(VK_NUMPAD1, Alt), key(VK_NUMPAD9, Alt),
          altUp(), chr(0x2588)},
         "\xdb",
         1,
         1},
        {"alt+numpad with Num Lock off",
         "",
         0,
         0,
         {key(VK_MENU, Alt), pad(VK_INSERT, 0x52), pad(VK_RIGHT, 0x4D), pad(VK_CLEAR, 0x4C),
          altUp()},
         "A",
         1,
         1},
        {"alt+numpad 0: a NUL byte",
         "",
         0,
         0,
         {key(VK_MENU, Alt), key(VK_NUMPAD0, Alt), altUp()},
         std::string(1, '\0'),
         1,
         1},
        {"alt with the grey keys is no number",
         "ab",
         0,
         0,
         {key(VK_MENU, Alt), key(VK_RIGHT, Alt), key(VK_INSERT, Alt), altUp()},
         "ab",
         0,
         0},
        {"another key cancels the number",
         "",
         0,
         0,
         {key(VK_MENU, Alt), key(VK_NUMPAD6, Alt), key('Q', Alt), key(VK_NUMPAD5, Alt), altUp()},
         "\x05",
         1,
         1},
        {"alt with a letter never types", "ab", 0, 0, {key('X', Alt)}, "ab", 0, 0},
        {"ctrl+z undoes the typing run", "", 0, 0, {chr('a'), chr('b'), key('Z', Ctrl)}, "", 0, 0},
        {"ctrl+y redoes", "", 0, 0, {chr('a'), key('Z', Ctrl), key('Y', Ctrl)}, "a", 1, 1},
        {"ctrl+shift+z redoes",
         "",
         0,
         0,
         {chr('a'), key('Z', Ctrl), key('Z', Ctrl | Shift)},
         "a",
         1,
         1},
        {"ctrl+a selects all", "abc", 1, 1, {key('A', Ctrl)}, "abc", 0, 3},
    };
    TForm1 form({});
    Memo& memo = *form.Memo1;
    for (const Case& c : cases) {
        memo.setDocument(documentOf(c.before));
        memo.core().setOverwriteMode(false);
        memo.core().setSelection(c.anchor, c.caret);
        for (const Step& s : c.steps)
            send(memo.handle(), s);
        const std::string row = std::string(" [") + c.name + "]";
        CHECK_EQ(memo.document().bytes() + row, c.after + row);
        CHECK_EQ(memo.core().anchor(), c.anchorAfter);
        CHECK_EQ(memo.core().caret(), c.caretAfter);
    }
}

// ---------------------------------------------------------------------------------------------
// Caret and selection drawn

TEST(caretAndSelectionPainted) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    ShowWindow(form.handle(), SW_SHOW);
    CHECK(memo.drawsBitmaps());
    const SIZE cell = memo.cellSize();
    memo.setDocument(documentOf("ab  cd"));
    SetFocus(memo.handle());
    memo.core().setSelection(1, 3); // 'b' and a blank; the caret at the second blank
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    {
        Capture shot(memo);
        // An unselected glyph in the text colours, a selected one in the highlight colours.
        CHECK_EQ(shot.count(0, 0, window) + shot.count(0, 0, text), shot.area());
        CHECK(shot.count(0, 0, text) > 0);
        CHECK_EQ(shot.count(1, 0, highlight) + shot.count(1, 0, highlightText), shot.area());
        CHECK(shot.count(1, 0, highlightText) > 0);
        CHECK_EQ(shot.count(2, 0, highlight), shot.area());
        // The caret: a bar at the left edge of its cell, the rest of the blank untouched.
        for (int y = 0; y < cell.cy; ++y)
            CHECK_EQ(shot.pixel(3 * cell.cx, y), text);
        CHECK_EQ(shot.count(3, 0, window), shot.area() - cell.cy);
    }
    // Overwrite mode: a block inverting the whole cell.
    send(memo.handle(), key(VK_RIGHT)); // the selection closes at its far end, the caret at 3
    send(memo.handle(), key(VK_INSERT));
    CHECK(memo.core().overwriteMode());
    {
        Capture shot(memo);
        CHECK_EQ(shot.count(3, 0, inverted(window)), shot.area());
        CHECK_EQ(shot.count(2, 0, window), shot.area()); // no selection left
    }
    // Without the keyboard, no caret.
    SetFocus(nullptr);
    CHECK(!memo.caretShown());
    {
        Capture shot(memo);
        CHECK_EQ(shot.count(3, 0, window), shot.area());
    }
    // With it again, the caret blinks with the system's blink time, and any move shows it.
    SetFocus(memo.handle());
    CHECK(memo.caretShown());
    const UINT blink = GetCaretBlinkTime();
    if (blink != INFINITE) {
        bool hidden = false;
        for (int i = 0; i < 40 && !hidden; ++i) {
            pump(int(blink) / 8 + 1);
            hidden = !memo.caretShown();
        }
        CHECK(hidden);
        send(memo.handle(), key(VK_LEFT));
        CHECK(memo.caretShown());
    }
    // The system's caret goes along, for input methods and screen readers.
    send(memo.handle(), key(VK_END));
    POINT system{};
    CHECK(GetCaretPos(&system));
    CHECK_EQ(system.x, LONG(6 * cell.cx));
    CHECK_EQ(system.y, LONG(0));
}

// Each cell of a row holds its byte's glyph from the console font, pixel for pixel at the
// face's scale: in the window's colours, in the highlight colours where selected, a TAB as
// blanks; wherever a run of one colour starts or ends.
TEST(glyphsPaintedAsTheFontHasThem) {
    struct Case {
        const char* name;
        std::string_view bytes;
        Position selectionStart, selectionEnd;
        int points;
        std::string_view cells; // the byte each cell shows, when not the bytes themselves
    };
    const Case cases[] = {
        {"glyphs of every kind, one block a pixel", "\001AB\260\333~\377z\177", 0, 0, 10, {}},
        {"two blocks a pixel", "\001AB\260\333~\377z\177", 0, 0, 18, {}},
        {"a selection inside the row", "abcdefgh", 2, 5, 10, {}},
        {"a selection from the first cell, two blocks", "abcdefgh", 0, 3, 18, {}},
        {"a TAB's cells are blanks", "a\tb", 0, 0, 10, "a       b"},
    };
    TForm1 form({});
    Memo& memo = *form.Memo1;
    ShowWindow(form.handle(), SW_SHOW);
    CHECK(memo.drawsBitmaps());
    SetFocus(nullptr); // no caret over the cells
    const psffont::BitmapFont& font = *memo.vgaFont();
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    for (const Case& c : cases) {
        memo.setFontPointSize(c.points);
        memo.setDocument(documentOf(c.bytes));
        memo.core().setSelection(c.selectionStart, c.selectionEnd);
        const SIZE cell = memo.cellSize();
        const int scale = cell.cy / font.height;
        CHECK_EQ(cell.cx, LONG(font.width * scale));
        const Capture shot(memo);
        const std::string_view cells = c.cells.empty() ? c.bytes : c.cells;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool selected = Position(i) >= c.selectionStart && Position(i) < c.selectionEnd;
            const int glyph = vgaGlyph(font, std::uint8_t(cells[i]));
            int wrong = 0;
            for (int y = 0; y < cell.cy; ++y)
                for (int x = 0; x < cell.cx; ++x) {
                    const bool ink = font.pixel(glyph, x / scale, y / scale);
                    const COLORREF expected =
                        ink ? (selected ? highlightText : text) : (selected ? highlight : window);
                    wrong += shot.pixel(int(i) * cell.cx + x, y) != expected;
                }
            const std::string where = std::string(c.name) + ", cell " + std::to_string(i);
            CHECK_EQ(where + ": " + std::to_string(wrong) + " pixels wrong",
                     where + ": 0 pixels wrong");
        }
    }
}

// The console font is opened by its wide name: a folder named in no ANSI code page holds it as
// well as any; what is not a font there gives none.
TEST(consoleFontFromAnyFolder) {
    const wintest::TempFolder folder;
    const std::filesystem::path named =
        folder / L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u5b57\u4f53";
    std::filesystem::create_directories(named);
    std::filesystem::copy_file(programFolder() / L"default8x16.psf.gz",
                               named / L"default8x16.psf.gz");
    const std::unique_ptr<psffont::BitmapFont> beside = loadVgaFont();
    const std::unique_ptr<psffont::BitmapFont> there = loadVgaFont(named / L"default8x16.psf.gz");
    CHECK(beside && there);
    CHECK(there && beside && there->bitmaps == beside->bitmaps &&
          there->glyphOf == beside->glyphOf);
    wintest::writeFile(named / L"text.psf.gz", "not a font at all");
    CHECK(!loadVgaFont(named / L"text.psf.gz"));
    CHECK(!loadVgaFont(named / L"missing.psf.gz"));
    CHECK(!loadVgaFont(named)); // a folder
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST(mouseClicksDragsAndWords) {
    TForm1 form({});
    ShowWindow(form.handle(), SW_SHOW);
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    const SIZE c = memo.cellSize();
    memo.setDocument(documentOf("one two three\r\nfour five\r\nsix"));
    const auto at = [&](double col, int row) {
        return pointAt(int(col * c.cx), row * c.cy + c.cy / 2);
    };
    // A click puts the caret at the nearest cell boundary.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(4.2, 1));
    SendMessageW(w, WM_LBUTTONUP, 0, at(4.2, 1));
    CHECK_EQ(memo.core().caret(), Position(19));
    CHECK_EQ(memo.core().anchor(), Position(19));
    CHECK(GetFocus() == w);
    // Shift+click extends the selection.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(1.8, 0));
    SendMessageW(w, WM_LBUTTONUP, MK_SHIFT, at(1.8, 0));
    CHECK_EQ(memo.core().anchor(), Position(19));
    CHECK_EQ(memo.core().caret(), Position(2));
    // A drag selects, with the mouse captured until the button is let go.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(0, 0));
    CHECK(GetCapture() == w);
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at(3, 1));
    CHECK_EQ(memo.core().anchor(), Position(0));
    CHECK_EQ(memo.core().caret(), Position(18));
    SendMessageW(w, WM_LBUTTONUP, 0, at(3, 1));
    CHECK(GetCapture() == nullptr);
    SendMessageW(w, WM_MOUSEMOVE, 0, at(5, 2)); // the button is up: nothing follows
    CHECK_EQ(memo.core().caret(), Position(18));
    // A double-click selects the word.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(5.3, 0));
    SendMessageW(w, WM_LBUTTONUP, 0, at(5.3, 0));
    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at(5.3, 0));
    SendMessageW(w, WM_LBUTTONUP, 0, at(5.3, 0));
    CHECK_EQ(memo.core().selectionStart(), Position(4));
    CHECK_EQ(memo.core().selectionEnd(), Position(7));
}

TEST(dragPastTheBottomScrolls) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    memo.setDocument(documentOf(numberedLines(500)));
    RECT client{};
    GetClientRect(w, &client);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, pointAt(2, 2));
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, pointAt(2, client.bottom + 3 * memo.cellSize().cy));
    pump(400); // the drag's steps run on a timer while the pointer stays outside
    SendMessageW(w, WM_LBUTTONUP, 0, pointAt(2, client.bottom + 40));
    CHECK(memo.topPosition() > 0);
    CHECK_EQ(memo.core().anchor(), Position(0));
    // The selection follows to the row under the pointer, below the last row shown.
    CHECK(memo.core().caret() > memo.topPosition());
    CHECK_EQ(memo.view().rowOf(memo.core().caret()), memo.view().visibleRows());
    const Position top = memo.topPosition();
    pump(200); // the button is up: no more scrolling
    CHECK_EQ(memo.topPosition(), top);
}

TEST(wheelScrollsAndZooms) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    memo.setDocument(documentOf(numberedLines(300)));
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
    CHECK_EQ(memo.topPosition(), Position(11 * lines));
    // Half a notch and another half make one.
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA / 2)), 0);
    CHECK_EQ(memo.topPosition(), Position(11 * lines));
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA / 2)), 0);
    CHECK_EQ(memo.topPosition(), Position(22 * lines));
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(2 * WHEEL_DELTA)), 0);
    CHECK_EQ(memo.topPosition(), Position(0));
    // With Ctrl, a notch is a zoom step: the VGA face to its next whole multiple.
    CHECK_EQ(memo.fontPointSize(), 10);
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(WHEEL_DELTA)), 0);
    CHECK_EQ(memo.fontPointSize(), 18);
    CHECK_EQ(memo.cellSize().cx, LONG(16));
    CHECK_EQ(memo.cellSize().cy, LONG(32));
    CHECK_EQ(memo.topPosition(), Position(0));
}

// ---------------------------------------------------------------------------------------------
// The view and the scroll bars

TEST(caretKeptInViewAndPages) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    CHECK(!(GetWindowLongW(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))); // nothing to scroll
    memo.setDocument(documentOf(numberedLines(300)));
    CHECK(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL); // the bar comes with the lines
    const ViewState& view = memo.view();
    const int page = view.pageRows();
    // A page down scrolls the view with the caret, which keeps its screen row.
    send(w, key(VK_NEXT));
    CHECK_EQ(memo.core().caret(), Position(11 * page));
    CHECK_EQ(memo.topPosition(), Position(11 * page));
    // The end: the caret's row is the last full one.
    send(w, key(VK_END, Ctrl));
    CHECK_EQ(memo.core().caret(), Position(11 * 300));
    CHECK_EQ(view.rowOf(memo.core().caret()), view.fullRows() - 1);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    CHECK(GetScrollInfo(w, SB_VERT, &info));
    CHECK_EQ(info.nPos, view.barValueForTop(memo.topPosition()));
    CHECK_EQ(Position(info.nMax - int(info.nPage) + 1), view.maxTop()); // the bar's last place
    CHECK_EQ(memo.topPosition(), view.maxTop());
    // Typing on screen leaves the first row where it is.
    const Position top = memo.topPosition();
    send(w, key(VK_UP));
    send(w, key(VK_RETURN));
    CHECK_EQ(memo.topPosition(), top);
    send(w, key(VK_HOME, Ctrl));
    CHECK_EQ(memo.topPosition(), Position(0));
    // The bar's arrows and trough.
    SendMessageW(w, WM_VSCROLL, SB_LINEDOWN, 0);
    CHECK_EQ(memo.topPosition(), Position(11));
    SendMessageW(w, WM_VSCROLL, SB_PAGEDOWN, 0);
    CHECK_EQ(memo.topPosition(), Position(11 * (1 + page)));
    SendMessageW(w, WM_VSCROLL, SB_TOP, 0);
    CHECK_EQ(memo.topPosition(), Position(0));
    // And goes with them.
    memo.setDocument(documentOf(numberedLines(3)));
    CHECK(!(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL));
}

// The thumb's place comes in 32 bits: a file of megabytes scrolls to where it is dropped.
TEST(thumbTrackingPastSixteenBits) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    memo.setDocument(documentOf(numberedLines(300000))); // 3.3 MB
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = 2000005;
    SetScrollInfo(w, SB_VERT, &info, FALSE);
    SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, WORD(2000005 & 0xFFFF)), 0);
    // The bar counts bytes here; the row holding byte 2000005 starts at 11 * 181818.
    CHECK_EQ(memo.view().topForBarValue(2000005), Position(2000005));
    CHECK_EQ(memo.topPosition(), Position(1999998));
}

TEST(horizontalScrolling) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    memo.setDocument(documentOf(std::string(400, 'x') + "\r\nshort"));
    send(w, key(VK_END));
    const Column first = memo.view().firstColumn();
    CHECK(first > 0);
    CHECK(400 - first < memo.view().columns()); // the caret's column is shown
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    CHECK(GetScrollInfo(w, SB_HORZ, &info));
    CHECK_EQ(Column(info.nPos), first);
    SendMessageW(w, WM_HSCROLL, SB_LINELEFT, 0);
    CHECK_EQ(memo.view().firstColumn(), first - 1);
    SendMessageW(w, WM_HSCROLL, SB_LEFT, 0);
    CHECK_EQ(memo.view().firstColumn(), Column(0));
}

// ---------------------------------------------------------------------------------------------
// Word wrap, font size, zoom, and what the settings file keeps of them

TEST(wordWrapFollowsTheWindow) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word ";
    memo.setDocument(documentOf(words));
    CHECK(!(GetMenuState(form.Format1, TForm1::WordWrap1, MF_BYCOMMAND) & MF_CHECKED));
    sendCommand(form, TForm1::WordWrap1);
    CHECK(memo.wordWrap());
    CHECK(GetMenuState(form.Format1, TForm1::WordWrap1, MF_BYCOMMAND) & MF_CHECKED);
    CHECK_EQ(memo.core().layout().wrapWidth(), memo.view().columns());
    CHECK(!(GetWindowLongW(memo.handle(), GWL_STYLE) & WS_HSCROLL)); // no horizontal bar
    // Down goes to the second row of the one line.
    send(memo.handle(), key(VK_DOWN));
    CHECK(memo.core().caret() > 0 && memo.core().caret() <= memo.view().columns());
    // A narrower window wraps narrower.
    const Column wide = memo.view().columns();
    SetWindowPos(form.handle(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    CHECK(memo.view().columns() < wide);
    CHECK_EQ(memo.core().layout().wrapWidth(), memo.view().columns());
    sendCommand(form, TForm1::WordWrap1);
    CHECK(!memo.wordWrap());
    CHECK(!(GetMenuState(form.Format1, TForm1::WordWrap1, MF_BYCOMMAND) & MF_CHECKED));
    CHECK_EQ(memo.core().layout().wrapWidth(), Column(0));
}

TEST(zoomKeys) {
    struct Case {
        const char* name;
        int before;
        std::vector<Step> steps;
        int after;
        LONG cellHeight;
    };
    // The VGA face at 96 dpi: 10 points draw 13 pixels, which round to one block; two blocks
    // start at 18 points (24 pixels).
    const Case cases[] = {
        {"ctrl+= up to two blocks", 10, {key(VK_OEM_PLUS, Ctrl)}, 18, 32},
        {"ctrl++ (shifted) and the pad's +",
         10,
         {key(VK_OEM_PLUS, Ctrl | Shift), key(VK_ADD, Ctrl)},
         30,
         48},
        {"ctrl+- down to the nearest other cell", 18, {key(VK_OEM_MINUS, Ctrl)}, 17, 16},
        {"down where no size differs: one point", 17, {key(VK_SUBTRACT, Ctrl)}, 16, 16},
        {"never below 1", 1, {key(VK_OEM_MINUS, Ctrl)}, 1, 16},
        {"a size from outside the range comes into it", 300, {key(VK_OEM_MINUS, Ctrl)}, 255, 128},
        {"without ctrl, no zoom", 10, {key(VK_OEM_PLUS)}, 10, 16},
    };
    TForm1 form({});
    Memo& memo = *form.Memo1;
    for (const Case& c : cases) {
        memo.setFontPointSize(c.before);
        for (const Step& s : c.steps)
            send(memo.handle(), s);
        const std::string row = std::string(" [") + c.name + "]";
        CHECK_EQ(std::to_string(memo.fontPointSize()) + row, std::to_string(c.after) + row);
        CHECK_EQ(memo.cellSize().cy, c.cellHeight);
        CHECK_EQ(memo.view().cellHeight(), int(c.cellHeight));
    }
}

TEST(fontSizeDialog) {
    struct Case {
        const char* name;
        const wchar_t* entered; // null: Cancel
        int after;
        const wchar_t* error;
    };
    const Case cases[] = {
        {"a size", L"24", 24, nullptr},
        {"hexadecimal", L"$0C", 12, nullptr},
        {"cancel keeps it", nullptr, 10, nullptr},
        {"no number", L"abc", 10, L"'abc' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        TForm1 form({});
        Memo& memo = *form.Memo1;
        std::wstring prompt, shown, error;
        DialogAnswerer dialog([&](HWND d) {
            wchar_t buffer[256] = {};
            GetDlgItemTextW(d, kInputQueryPrompt, buffer, 256);
            prompt = buffer;
            GetDlgItemTextW(d, kInputQueryEdit, buffer, 256);
            shown = buffer;
            if (c.entered)
                SetDlgItemTextW(d, kInputQueryEdit, c.entered);
            PostMessageW(d, WM_COMMAND, c.entered ? IDOK : IDCANCEL, 0);
            if (!c.error)
                return;
            // The error box follows the dialog.
            for (int i = 0; i < 500; ++i) {
                Sleep(10);
                const HWND box = FindWindowW(L"#32770", L"Scrivora");
                if (box && box != d) {
                    Sleep(100);
                    GetDlgItemTextW(box, 0xFFFF, buffer, 256);
                    error = buffer;
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                    return;
                }
            }
        });
        sendCommand(form, TForm1::SetFontSize1);
        CHECK(dialog.finish());
        CHECK(dialog.title == L"Font Size...");
        CHECK(prompt == L"Size (pt)");
        CHECK(shown == L"10");
        CHECK_EQ(std::to_string(memo.fontPointSize()) + " [" + c.name + "]",
                 std::to_string(c.after) + " [" + c.name + "]");
        CHECK(error == (c.error ? c.error : L""));
    }
}

TEST(settingsKeepFontSizeAndWrap) {
    const fs::path cfg = settingsFile();
    fs::remove_all(cfg);
    {
        TForm1 form({});
        sendCommand(form, TForm1::WordWrap1);
        send(form.Memo1->handle(), key(VK_OEM_PLUS, Ctrl));
        sendCommand(form, TForm1::Exit1);
        MSG msg;
        for (int i = 0; form.handle() && i < 1000 && GetMessageW(&msg, nullptr, 0, 0) > 0; ++i)
            DispatchMessageW(&msg);
        CHECK(form.handle() == nullptr);
    }
    std::string bytes;
    {
        FILE* f = _wfopen(cfg.c_str(), L"rb");
        CHECK(f);
        char buffer[64];
        bytes.assign(buffer, fread(buffer, 1, sizeof buffer, f));
        fclose(f);
    }
    CHECK_EQ(bytes.size(), std::size_t(12));
    WindowSettingsBytes record{};
    std::memcpy(record.data(), bytes.data(), 12);
    const TWindowSettings s = decodeWindowSettings(record);
    CHECK_EQ(int(s.FontSize), 18);
    CHECK_EQ(int(s.WordWrap), 1);
    // The next start takes them.
    {
        TForm1 form({});
        CHECK_EQ(form.Memo1->fontPointSize(), 18);
        CHECK(form.Memo1->wordWrap());
        CHECK(GetMenuState(form.Format1, TForm1::WordWrap1, MF_BYCOMMAND) & MF_CHECKED);
    }
    fs::remove_all(cfg);
}

// ---------------------------------------------------------------------------------------------
// Edit commands and the Edit entries

TEST(editEntriesFollowTheEditor) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    const HWND w = memo.handle();
    const WORD selectionEntries[] = {TForm1::Cut1, TForm1::Copy1, TForm1::Delete1};
    const WORD popupSelectionEntries[] = {TForm1::Cut2, TForm1::Copy2, TForm1::Delete2};
    CHECK(grayed(form.Edit1, TForm1::Undo1));
    CHECK(grayed(form.PopupMenu1, TForm1::Undo2));
    send(w, chr('a'));
    send(w, chr('b'));
    CHECK(!grayed(form.Edit1, TForm1::Undo1));
    CHECK(!grayed(form.PopupMenu1, TForm1::Undo2));
    for (WORD id : selectionEntries)
        CHECK(grayed(form.Edit1, id));
    send(w, key(VK_LEFT, Shift));
    for (WORD id : selectionEntries)
        CHECK(!grayed(form.Edit1, id));
    for (WORD id : popupSelectionEntries)
        CHECK(!grayed(form.PopupMenu1, id));
    send(w, key(VK_RIGHT));
    for (WORD id : selectionEntries)
        CHECK(grayed(form.Edit1, id));
    for (WORD id : popupSelectionEntries)
        CHECK(grayed(form.PopupMenu1, id));
    CHECK(grayed(form.Edit1, TForm1::Paste1)); // the clipboard's, not the editor's
    // Undo from both menus; it stays on after the last step.
    sendCommand(form, TForm1::Undo1);
    CHECK_EQ(memo.document().length(), Position(0));
    CHECK(!grayed(form.Edit1, TForm1::Undo1));
    send(w, chr('c'));
    sendCommand(form, TForm1::Undo2);
    CHECK_EQ(memo.document().length(), Position(0));
    // Select All from both menus.
    memo.setDocument(documentOf("some text"));
    sendCommand(form, TForm1::SelectAll1);
    CHECK_EQ(memo.core().selectionStart(), Position(0));
    CHECK_EQ(memo.core().selectionEnd(), Position(9));
    memo.core().setSelection(2, 2);
    sendCommand(form, TForm1::SelectAll2);
    CHECK_EQ(memo.core().selectionEnd() - memo.core().selectionStart(), Position(9));
}

namespace {

// Stands in for the window's Cut: records that it came, puts "<cut>" on the clipboard as
// text and takes the selection away.
WNDPROC formProc = nullptr;
Memo* cutMemo = nullptr;
int cuts = 0;
LRESULT CALLBACK cutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == TForm1::Cut1) {
        ++cuts;
        setClipboardText(hwnd, L"<cut>");
        cutMemo->core().replaceSelection({});
        return 0;
    }
    return CallWindowProcW(formProc, hwnd, message, wParam, lParam);
}

} // namespace

TEST(deleteGoesThroughTheClipboard) {
    TForm1 form({});
    Memo& memo = *form.Memo1;
    cutMemo = &memo;
    formProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(form.handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&cutProc)));
    // The clipboard's earlier text comes back, as text.
    setClipboardText(form.handle(), L"earlier \u263a");
    memo.setDocument(documentOf("abcdef"));
    memo.core().setSelection(1, 4);
    cuts = 0;
    sendCommand(form, TForm1::Delete1);
    CHECK_EQ(cuts, 1);
    CHECK_EQ(memo.document().bytes(), std::string("aef"));
    CHECK(clipboardText(form.handle()) == L"earlier \u263a");
    // With no text on it, the clipboard keeps what was deleted; the context menu's entry.
    setClipboardText(form.handle(), L"");
    memo.core().setSelection(0, 2);
    sendCommand(form, TForm1::Delete2);
    CHECK_EQ(cuts, 2);
    CHECK_EQ(memo.document().bytes(), std::string("f"));
    CHECK(clipboardText(form.handle()) == L"<cut>");

    // The Del key: with a selection, the Delete entry's; without, the editor's own.
    memo.setDocument(documentOf("xyz"));
    memo.core().setSelection(0, 0);
    MSG msg{memo.handle(), WM_KEYDOWN, VK_DELETE, 1 | (0x53 << 16) | (1 << 24), 0, {}};
    CHECK(!form.translate(msg));
    send(memo.handle(), key(VK_DELETE));
    CHECK_EQ(memo.document().bytes(), std::string("yz"));
    memo.core().setSelection(0, 1);
    CHECK(form.translate(msg));
    CHECK_EQ(cuts, 3);
    CHECK_EQ(memo.document().bytes(), std::string("z"));
    SetWindowLongPtrW(form.handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(formProc));
}

// Ctrl+Z while Undo is off reaches the editor (which has nothing to undo yet); Ctrl+S always
// goes to its entry.
TEST(shortcutsOfEntriesThatAreOff) {
    TForm1 form({});
    CHECK(grayed(form.Edit1, TForm1::Undo1));
    setModifiers(Ctrl);
    MSG undo{form.Memo1->handle(), WM_KEYDOWN, 'Z', 1, 0, {}};
    CHECK(!form.translate(undo));
    send(form.Memo1->handle(), chr('q'));
    setModifiers(Ctrl);
    CHECK(form.translate(undo));
    setModifiers(0);
    CHECK_EQ(form.Memo1->document().length(), Position(0));
}

int main(int argc, char** argv) {
    fs::remove_all(settingsFile()); // every window starts from the design
    return wintest::run(argc, argv);
}
