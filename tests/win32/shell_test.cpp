// The Windows program's clipboard, its poller, printing, the find bar and go to line, driven
// through the window's commands and read back with the Win32 API as another program would.
#include "dialoganswerer.h"
#include "form1.h"
#include "glyphtext.h"
#include "inputdialog.h"
#include "messagetexts.h"
#include "printing.h"
#include "printprogress.h"
#include "wintest.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <psapi.h>

namespace {

void send(const TForm1& form, WORD command) {
    SendMessageW(form.handle(), WM_COMMAND, command, 0);
}

// Runs the messages of this thread for `ms` milliseconds.
void pump(int ms) {
    const DWORD end = GetTickCount() + DWORD(ms);
    while (GetTickCount() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
}

Document documentOf(const std::string& bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return Document(std::move(buffer), Position(bytes.size()));
}

// A window with `bytes`, the ones in [start, end) selected.
void showBytes(TForm1& form, const std::string& bytes, Position start, Position end) {
    form.Memo1->setDocument(documentOf(bytes));
    form.Memo1->core().setSelection(start, end);
}

bool enabled(HMENU menu, UINT id) {
    return !(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
}

// Another program's window on the clipboard: it puts text or bytes there (made at once, or
// later when asked for, counting the times it is asked).
class OtherProgram {
public:
    OtherProgram() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &OtherProgram::proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"OtherProgram";
            RegisterClassW(&wc);
            registered = true;
        }
        hwnd_ = CreateWindowW(L"OtherProgram", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~OtherProgram() { DestroyWindow(hwnd_); }

    // Empties the clipboard and puts `text` as CF_UNICODETEXT (nothing: no text) and `raw` under
    // the format of this program's raw bytes (nothing: not offered); `later`: made when asked.
    void put(const std::wstring* text, const std::string* raw = nullptr, bool later = false) {
        CHECK(OpenClipboard(hwnd_));
        EmptyClipboard();
        text_ = text ? *text : L"";
        if (text)
            SetClipboardData(CF_UNICODETEXT, later ? nullptr : textBlock());
        if (raw) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, raw->size());
            std::memcpy(GlobalLock(block), raw->data(), raw->size());
            GlobalUnlock(block);
            SetClipboardData(RegisterClipboardFormatW(L"application/x-scrivora-bytes"), block);
        }
        // A format of its own that is no text.
        HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, 4);
        SetClipboardData(RegisterClipboardFormatW(L"Other Program Picture"), own);
        CloseClipboard();
    }
    int renderRequests = 0;

private:
    HGLOBAL textBlock() const {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text_.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(block), text_.c_str(), (text_.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        return block;
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OtherProgram*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == WM_RENDERFORMAT) {
            ++self->renderRequests;
            SetClipboardData(UINT(wParam), self->textBlock());
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
    std::wstring text_;
};

// The clipboard's data in `format` as another program reads it: nothing when it has none.
std::optional<std::string> clipboardData(UINT format) {
    if (!OpenClipboard(nullptr))
        return std::nullopt;
    std::optional<std::string> bytes;
    if (HANDLE data = GetClipboardData(format)) {
        bytes.emplace(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

std::optional<std::wstring> clipboardText() {
    const std::optional<std::string> bytes = clipboardData(CF_UNICODETEXT);
    if (!bytes)
        return std::nullopt;
    std::wstring text(bytes->size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes->data(), text.size() * sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

UINT rawFormat() {
    return RegisterClipboardFormatW(L"application/x-scrivora-bytes");
}

std::string allByteValues() {
    std::string b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

SIZE_T privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage;
}

// `count` numbered lines: a print of many pages.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + " \xb0\xb1\xb2\tof a long listing\r\n";
    return text;
}

// A file name of its own in the temporary folder, for a print's output; no file is there.
std::wstring printOutputPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path =
        std::wstring(folder) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L".ps";
    DeleteFileW(path.c_str());
    return path;
}

// The pages the printer's driver wrote to the file at `path` (its page marks), -1 when no
// file is there: a job that was withdrawn leaves none.
int pagesIn(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return -1;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (std::size_t at = data.find("%%Page:"); at != std::string::npos;
         at = data.find("%%Page:", at + 1))
        ++pages;
    return pages;
}

// Watches the dialogs this thread makes while it lives. The first one is taken as a print's
// progress window: once the print runs the messages waiting (between its first and second
// pages), its caption and texts and whether its owner is disabled are recorded, and Cancel is
// clicked when asked. Any further dialog (an error box) is counted and answered with OK.
class ProgressWatcher {
public:
    explicit ProgressWatcher(bool cancel) : cancel_(cancel) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &ProgressWatcher::proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ProgressWatcher";
            RegisterClassW(&wc);
            registered = true;
        }
        self_ = this;
        window_ = CreateWindowW(L"ProgressWatcher", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        hook_ = SetWindowsHookExW(WH_CBT, &ProgressWatcher::created, nullptr, GetCurrentThreadId());
    }
    ~ProgressWatcher() {
        UnhookWindowsHookEx(hook_);
        DestroyWindow(window_);
        self_ = nullptr;
    }
    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;

    HWND progress = nullptr;  // the progress window, once made
    bool seenRunning = false; // its state was read while the print ran
    std::wstring caption, label, button;
    bool ownerDisabled = false;
    int otherDialogs = 0;

private:
    static std::wstring textOf(HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
    static LRESULT CALLBACK created(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && self_) {
            const auto window = reinterpret_cast<HWND>(wParam);
            wchar_t cls[64] = {};
            GetClassNameW(window, cls, 64);
            if (std::wstring(cls) == L"#32770") {
                if (!self_->progress) {
                    self_->progress = window;
                    PostMessageW(self_->window_, WM_APP, 0, 0);
                } else {
                    ++self_->otherDialogs;
                    PostMessageW(window, WM_COMMAND, IDOK, 0);
                }
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP && self_ && IsWindow(self_->progress)) {
            ProgressWatcher& w = *self_;
            w.seenRunning = true;
            w.caption = textOf(w.progress);
            w.label = textOf(GetDlgItem(w.progress, kPrintProgressLabel));
            const HWND cancel = GetDlgItem(w.progress, IDCANCEL);
            w.button = textOf(cancel);
            w.ownerDisabled = !IsWindowEnabled(GetWindow(w.progress, GW_OWNER));
            if (w.cancel_) // what a click on the button tells its dialog
                SendMessageW(w.progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static inline ProgressWatcher* self_ = nullptr;
    bool cancel_;
    HWND window_ = nullptr;
    HHOOK hook_ = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Clipboard

// Copy offers both formats; each is made when read: the glyphs with every line break as CR LF,
// and the bytes exactly.
TEST(copyOffersTheGlyphsAndTheRawBytes) {
    TForm1 form({});
    const std::string bytes = std::string("\x01\xCD\x00"
                                          "A\tB\r\nC\nD\rE\xFF",
                                          14) +
                              allByteValues();
    showBytes(form, "[" + bytes + "]", 1, Position(1 + bytes.size()));
    send(form, TForm1::Copy1);
    CHECK(GetClipboardOwner() == form.handle());
    CHECK(IsClipboardFormatAvailable(CF_UNICODETEXT));
    CHECK(IsClipboardFormatAvailable(rawFormat()));
    CHECK(clipboardData(rawFormat()) == bytes);
    const std::optional<std::wstring> text = clipboardText();
    CHECK(text);
    CHECK(text->substr(0, 16) == L"\u263A\u2550 A\tB\r\nC\r\nD\r\nE\u00A0");
    // The 256 values: NUL a blank, TAB itself, LF and CR each a break, the rest their glyphs.
    CHECK_EQ(text->size(), std::size_t(16 + 256 + 2));
    CHECK(text->substr(16, 14) == L" \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\t\r\n\u2642"
                                  L"\u2640");
    CHECK(text->substr(30, 4) == L"\r\n\u266B\u263C");
    CHECK(text->substr(16 + 2 + 0x20, 3) == L" !\"");
    CHECK(text->substr(16 + 2 + 0xB0, 3) == L"\u2591\u2592\u2593");
}

// The snapshot shares the document's buffers: copying 64 MiB takes no memory of its own until
// a format is read, and the selection stays on the clipboard while the document is edited.
TEST(copyOfAHugeSelectionCostsNothingUntilRead) {
    TForm1 form({});
    const Position size = Position(64) << 20;
    auto buffer = std::make_unique<char[]>(std::size_t(size));
    std::memset(buffer.get(), 'x', std::size_t(size));
    buffer[0] = '<';
    buffer[std::size_t(size) - 1] = '>';
    form.Memo1->setDocument(Document(std::move(buffer), size));
    form.Memo1->core().selectAll();
    const SIZE_T before = privateBytes();
    send(form, TForm1::Copy1);
    CHECK(privateBytes() < before + (SIZE_T(8) << 20));
    CHECK(form.Clipboard1->offered().sharesStorage());
    form.Memo1->core().replaceSelection("gone");
    const std::optional<std::string> raw = clipboardData(rawFormat());
    CHECK(raw);
    CHECK_EQ(Position(raw->size()), size);
    CHECK(raw->front() == '<' && raw->back() == '>');
}

// Cut offers the bytes and takes them out of the document as one edit.
TEST(cutOffersAndRemovesTheSelection) {
    TForm1 form({});
    showBytes(form, std::string("ab\0\r\ncd", 7), 1, 5);
    send(form, TForm1::Cut2); // through the context menu's entry
    CHECK(form.Memo1->document().bytes() == "acd");
    CHECK(clipboardData(rawFormat()) == std::string("b\0\r\n", 4));
    CHECK(clipboardText() == std::wstring(L"b \r\n"));
}

// Bytes copied here come back exactly, in this window or in another Scrivora window.
TEST(pasteTakesTheRawBytesExactly) {
    const std::string bytes = allByteValues() + "\r\n\n\r";
    TForm1 form({});
    showBytes(form, bytes, 0, Position(bytes.size()));
    send(form, TForm1::Copy1);
    form.Memo1->core().setSelection(Position(bytes.size()), Position(bytes.size()));
    send(form, TForm1::Paste1);
    CHECK(form.Memo1->document().bytes() == bytes + bytes);
    // Another window pasting reads the raw format through the clipboard.
    TForm1 other({});
    showBytes(other, "[xyz]", 1, 4);
    send(other, TForm1::Paste2);
    CHECK(other.Memo1->document().bytes() == "[" + bytes + "]");
}

// Text from another program becomes DOS bytes, its line breaks the document's own; the raw
// bytes win when both are there.
TEST(pasteMapsAnotherProgramsText) {
    struct Case {
        const char* name;
        std::string document; // its first break sets the convention
        std::wstring text;
        std::string expected;
    };
    const Case cases[] = {
        {"glyphs to bytes", "", L"\u00e9\u263A\u2550\u2591 \u00fc", "\x82\x01\xCD\xB0 \x81"},
        {"every break to CR LF", "", L"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"every break to LF", "x\n", L"a\r\nb\nc\rd", "a\nb\nc\nd"},
        {"every break to CR", "x\r", L"a\r\nb\n", "a\rb\r"},
        {"TAB stays", "", L"a\tb", "a\tb"},
        {"no glyph is ?", "", L"\u20ACx\u0001\U0001F600", "?x??"},
        {"no-break space is 0xFF", "", L"\u00A0", "\xFF"},
    };
    OtherProgram other;
    for (const Case& c : cases) {
        TForm1 form({});
        showBytes(form, c.document, Position(c.document.size()), Position(c.document.size()));
        other.put(&c.text);
        send(form, TForm1::Paste1);
        if (form.Memo1->document().bytes() != c.document + c.expected)
            wintest::fail(__FILE__, __LINE__,
                          std::string("case: ") + c.name + ": " +
                              wintest::shown(form.Memo1->document().bytes()));
    }
    TForm1 form({});
    const std::wstring text = L"text";
    const std::string raw("r\0w", 3);
    other.put(&text, &raw);
    send(form, TForm1::Paste1);
    CHECK(form.Memo1->document().bytes() == raw);
    // A clipboard without text or bytes pastes nothing.
    other.put(nullptr);
    send(form, TForm1::Paste1);
    CHECK(form.Memo1->document().bytes() == raw);
}

// Another program taking the clipboard drops the snapshot; a window that goes leaves both
// formats made on the clipboard.
TEST(snapshotDroppedWhenTakenOverAndMadeWhenTheWindowGoes) {
    {
        TForm1 form({});
        showBytes(form, "abc", 0, 2);
        send(form, TForm1::Copy1);
        CHECK(!form.Clipboard1->offered().empty());
        OtherProgram other;
        const std::wstring text = L"theirs";
        other.put(&text);
        CHECK(form.Clipboard1->offered().empty());
        CHECK(clipboardText() == text);
    }
    {
        auto form = std::make_unique<TForm1>(std::vector<std::wstring>{});
        showBytes(*form, "\x01z\r\n", 0, 4);
        send(*form, TForm1::Copy1);
        form.reset();
    }
    CHECK(clipboardText() == std::wstring(L"\u263Az\r\n"));
    CHECK(clipboardData(rawFormat()) == std::string("\x01z\r\n"));
}

// ---------------------------------------------------------------------------------------------
// The poller and the menu states

// Paste comes on once the clipboard offers text, told from its formats alone: the other
// program is never asked for its data. Nothing turns Paste off again.
TEST(pollerEnablesPasteFromTheFormatsAlone) {
    OtherProgram other;
    other.put(nullptr); // a picture of its own, no text
    TForm1 form({});
    pump(600);
    CHECK(!enabled(form.Edit1, TForm1::Paste1));
    CHECK(!enabled(form.PopupMenu1, TForm1::Paste2));
    const std::wstring text = L"later";
    other.put(&text, nullptr, true);
    pump(600);
    CHECK(enabled(form.Edit1, TForm1::Paste1));
    CHECK(enabled(form.PopupMenu1, TForm1::Paste2));
    CHECK_EQ(other.renderRequests, 0);
    other.put(nullptr);
    pump(400);
    CHECK(enabled(form.Edit1, TForm1::Paste1));
}

// Cut and Copy follow the selection; Copy turns Paste on, and it stays on.
TEST(cutAndCopyFollowTheSelection) {
    OtherProgram other;
    other.put(nullptr);
    TForm1 form({});
    showBytes(form, "abc", 0, 0);
    for (UINT id : {TForm1::Cut1, TForm1::Copy1, TForm1::Paste1})
        CHECK(!enabled(form.Edit1, id));
    form.Memo1->core().setSelection(0, 2);
    CHECK(enabled(form.Edit1, TForm1::Cut1) && enabled(form.PopupMenu1, TForm1::Cut2));
    CHECK(enabled(form.Edit1, TForm1::Copy1) && enabled(form.PopupMenu1, TForm1::Copy2));
    CHECK(!enabled(form.Edit1, TForm1::Paste1));
    send(form, TForm1::Copy1);
    CHECK(enabled(form.Edit1, TForm1::Paste1) && enabled(form.PopupMenu1, TForm1::Paste2));
    form.Memo1->core().setSelection(1, 1);
    CHECK(!enabled(form.Edit1, TForm1::Cut1) && !enabled(form.Edit1, TForm1::Copy1));
    CHECK(enabled(form.Edit1, TForm1::Paste1));
}

// ---------------------------------------------------------------------------------------------
// Printing

// A printer that refuses the job, or none at all, is told in the error box; the document
// stays as it was.
TEST(refusedPrintShowsTheErrorBox) {
    TForm1 form({});
    showBytes(form, "page\r\n", 0, 0);
    form.PrinterName = L"No Such Printer";
    {
        DialogAnswerer box;
        send(form, TForm1::Print1);
        CHECK(box.finish());
        CHECK(box.title == L"Scrivora");
        CHECK(box.text == L"Cannot start printing.");
    }
    form.PrinterName.clear();
    if (defaultPrinterName().empty()) { // no printer on this machine: the default is refused
        DialogAnswerer box;
        send(form, TForm1::Print1);
        CHECK(box.finish());
        CHECK(box.text == L"There is no default printer currently selected.");
    }
    CHECK(form.Memo1->document().bytes() == "page\r\n");
}

// A print tells its progress between pages, and a cancel withdraws the whole job: the
// printer's driver writes nothing, not even the pages already drawn. Printed to a file, so
// the job's output can be read back.
TEST(printTellsItsPagesAndCancelWithdrawsTheJob) {
    const std::wstring printer = defaultPrinterName();
    if (printer.empty()) {
        std::printf("SKIP   : no default printer\n");
        return;
    }
    TForm1 form({});
    const PrintFace face{form.Memo1->vgaFont(), form.Memo1->faceName(), form.Memo1->cellSize()};
    const Document doc = documentOf(numberedLines(1000));
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t cancelAfter; // pages
    };
    for (const Case c : {Case{"cancelled after the first page", 1},
                         Case{"cancelled after the third page", 3}, Case{"printed", kNever}}) {
        const std::wstring path = printOutputPath(L"scrivora-print");
        std::vector<std::int64_t> told;
        std::vector<double> done;
        const bool printed = printDocument(
            doc, face, printer, L"progress test",
            [&](std::int64_t pages, double share) {
                told.push_back(pages);
                done.push_back(share);
                return pages < c.cancelAfter;
            },
            path);
        const int pages = pagesIn(path);
        DeleteFileW(path.c_str());
        std::printf("         %s: %d pages written, told %zu times\n", c.name, pages, told.size());
        CHECK_EQ(printed, c.cancelAfter == kNever);
        // Told after each page but the last, in order, with a share that grows below 1.
        const std::int64_t expectedTold = printed ? pages - 1 : c.cancelAfter;
        CHECK_EQ(std::int64_t(told.size()), expectedTold);
        for (std::size_t i = 0; i < told.size(); ++i) {
            CHECK_EQ(told[i], std::int64_t(i + 1));
            CHECK(done[i] > (i ? done[i - 1] : 0.0) && done[i] < 1.0);
        }
        if (printed)
            CHECK(pages > 3);
        else
            CHECK_EQ(pages, -1);
    }
}

// Print shows its progress window while it runs, its window disabled meanwhile; Cancel
// there withdraws the job without an error box, and the window goes on as before.
TEST(printShowsProgressAndCancels) {
    const std::wstring printer = defaultPrinterName();
    if (printer.empty()) {
        std::printf("SKIP   : no default printer\n");
        return;
    }
    for (const bool cancel : {true, false}) {
        TForm1 form({});
        const std::string text = numberedLines(400);
        showBytes(form, text, 5, 9);
        form.PrintFile = printOutputPath(L"scrivora-form-print");
        ProgressWatcher watcher(cancel);
        send(form, TForm1::Print1);
        const int pages = pagesIn(form.PrintFile);
        DeleteFileW(form.PrintFile.c_str());
        CHECK(watcher.progress != nullptr);
        CHECK(!IsWindow(watcher.progress)); // gone with the print
        CHECK(watcher.seenRunning);
        CHECK(watcher.caption == L"Scrivora");
        CHECK(watcher.label == L"Printing...");
        CHECK(watcher.button == L"Cancel");
        CHECK(watcher.ownerDisabled);
        CHECK_EQ(watcher.otherDialogs, 0); // no error box
        CHECK(IsWindowEnabled(form.handle()));
        if (cancel)
            CHECK_EQ(pages, -1);
        else
            CHECK(pages > 1);
        CHECK(form.Memo1->document().bytes() == text);
    }
}

// ---------------------------------------------------------------------------------------------
// Go to line and the find bar

// Ctrl+G asks for the line in its box, the caret's line offered; the caret goes to the start
// of the line named, and text that is no number or Cancel changes nothing.
TEST(goToLineThroughItsBox) {
    struct Case {
        const wchar_t* typed; // nothing: Cancel
        Position caret;       // where the caret ends, from 4 (line 3)
    };
    const Case cases[] = {
        {L"1", 0}, {L" +2 ", 2}, {L"4", 7},    {L"99999999999999999999", 9}, {L"-3", 0}, {L"0", 0},
        {L"x", 4}, {L"1.5", 4},  {nullptr, 4},
    };
    for (const Case& c : cases) {
        TForm1 form({});
        showBytes(form, "a\nb\nc\r\nd\re", 4, 4); // lines "a", "b", "c", "d", "e"
        std::wstring offered, prompt;
        DialogAnswerer box([&](HWND dialog) {
            Sleep(100);
            wchar_t text[64] = {};
            GetDlgItemTextW(dialog, kInputQueryEdit, text, 64);
            offered = text;
            GetDlgItemTextW(dialog, kInputQueryPrompt, text, 64);
            prompt = text;
            if (c.typed) {
                SetDlgItemTextW(dialog, kInputQueryEdit, c.typed);
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
        form.Memo1->core().setSelection(4, 4); // on line 3
        send(form, TForm1::GoToLine1);
        CHECK(box.finish());
        CHECK(box.title == L"Go to Line");
        CHECK(prompt == L"Line number (1 to 5)");
        CHECK(offered == L"3");
        if (form.Memo1->core().caret() != c.caret || form.Memo1->core().hasSelection())
            wintest::fail(__FILE__, __LINE__,
                          "typed " + std::to_string(c.typed ? int(c.typed[0]) : -1) +
                              ": caret at " + std::to_string(form.Memo1->core().caret()));
    }
}

namespace {

void setField(const TForm1& form, const std::wstring& text) {
    SetWindowTextW(form.FindBar1->field(), text.c_str());
}

std::pair<Position, Position> selection(const TForm1& form) {
    return {form.Memo1->core().selectionStart(), form.Memo1->core().selectionEnd()};
}

// A key pressed in the find field, with Alt (and Shift) held as `state` says.
void keyInField(const TForm1& form, UINT message, WPARAM key, bool alt = false,
                bool shift = false) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_MENU] = alt ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(form.FindBar1->field(), message, key, 1);
    state[VK_MENU] = state[VK_SHIFT] = 0;
    SetKeyboardState(state);
}

} // namespace

// Ctrl+F opens the bar below the editor; F3 and Shift+F3 (and Enter, Shift+Enter in the
// field) select the next and previous match from the selection, wrapping around; Match case
// tells A from a; a miss marks the field; Escape hides the bar.
TEST(findBarFindsForwardsAndBackwards) {
    TForm1 form({});
    showBytes(form, "abc ABC abc\r\n\x01x", 0, 0);
    const auto editorHeight = [&form] {
        RECT r{};
        GetWindowRect(form.Memo1->handle(), &r);
        return r.bottom - r.top;
    };
    const LONG fullHeight = editorHeight();
    CHECK(!form.FindBar1->visible());
    send(form, TForm1::Find1);
    CHECK(form.FindBar1->visible());
    CHECK(GetFocus() == form.FindBar1->field());
    CHECK(editorHeight() < fullHeight);

    setField(form, L"abc");
    send(form, TForm1::FindNext1);
    CHECK(selection(form) == std::make_pair(Position(0), Position(3)));
    send(form, TForm1::FindNext1);
    CHECK(selection(form) == std::make_pair(Position(4), Position(7)));
    keyInField(form, WM_KEYDOWN, VK_RETURN);
    CHECK(selection(form) == std::make_pair(Position(8), Position(11)));
    send(form, TForm1::FindNext1); // around the end
    CHECK(selection(form) == std::make_pair(Position(0), Position(3)));
    keyInField(form, WM_KEYDOWN, VK_RETURN, false, true); // Shift+Enter, around the start
    CHECK(selection(form) == std::make_pair(Position(8), Position(11)));
    SendMessageW(form.FindBar1->matchCaseBox(), BM_CLICK, 0, 0);
    send(form, TForm1::FindPrevious1);
    CHECK(selection(form) == std::make_pair(Position(0), Position(3)));
    send(form, TForm1::FindPrevious1);
    CHECK(selection(form) == std::make_pair(Position(8), Position(11)));

    setField(form, L"\u263Ax"); // a glyph finds its byte
    send(form, TForm1::FindNext1);
    CHECK(selection(form) == std::make_pair(Position(13), Position(15)));
    CHECK(!form.FindBar1->notFound());
    setField(form, L"abd");
    send(form, TForm1::FindNext1);
    CHECK(form.FindBar1->notFound());
    CHECK(selection(form) == std::make_pair(Position(13), Position(15)));
    setField(form, L"\u20AC"); // no byte shows it
    send(form, TForm1::FindNext1);
    CHECK(form.FindBar1->notFound());

    keyInField(form, WM_KEYDOWN, VK_ESCAPE);
    CHECK(!form.FindBar1->visible());
    CHECK(GetFocus() == form.Memo1->handle());
    CHECK_EQ(editorHeight(), fullHeight);
}

// Alt and pad digits type the glyph of that byte (the number modulo 256) into the field when
// Alt is let go; the keys that edit text stay with the field rather than the document.
TEST(findFieldTakesAltNumbersAndItsOwnKeys) {
    TForm1 form({});
    showBytes(form, "a\x01b", 0, 3);
    send(form, TForm1::Find1);
    setField(form, L"");
    for (WPARAM key : {VK_NUMPAD2, VK_NUMPAD5, VK_NUMPAD7}) // 257: byte 1
        keyInField(form, WM_SYSKEYDOWN, key, true);
    keyInField(form, WM_SYSKEYUP, VK_MENU);
    keyInField(form, WM_SYSKEYDOWN, VK_END, true); // the pad's 1 with Num Lock off: 0x01 again
    keyInField(form, WM_SYSKEYUP, VK_MENU);
    wchar_t text[16] = {};
    GetWindowTextW(form.FindBar1->field(), text, 16);
    CHECK(std::wstring(text) == L"\u263A\u263A");

    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    MSG inField{form.FindBar1->field(), WM_KEYDOWN, 'C', 1, 0, {}};
    MSG inEditor{form.Memo1->handle(), WM_KEYDOWN, 'G', 1, 0, {}};
    const bool fieldTaken = form.translate(inField);
    DialogAnswerer box([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    const bool editorTaken = form.translate(inEditor);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    CHECK(box.finish());
    CHECK(!fieldTaken);
    CHECK(editorTaken);
}

int main(int argc, char** argv) {
    return wintest::run(argc, argv);
}
