// Data from other programs: what the editor does with a drag and a drop (text, this program's
// bytes, files, things it cannot take), driven through its drop target with data objects of
// our own; that the editor registers for drops once shown and revokes as it goes; and a paste
// while the clipboard's owner does not answer.
#include "droptarget.h"
#include "form1.h"
#include "testfiles.h"
#include "wintest.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shlobj.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using wintest::readFile;
using wintest::TempFolder;
using wintest::writeFile;

// Runs this thread's messages until none are left.
void pumpAll() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

Document documentOf(const std::string& bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return Document(std::move(buffer), Position(bytes.size()));
}

std::string bytesOf(const Document& doc) {
    std::string bytes(std::size_t(doc.length()), '\0');
    doc.copy(0, doc.length(), bytes.data());
    return bytes;
}

HGLOBAL blockOf(const void* data, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

// A data object as another program hands one over: each format a global block made afresh
// for every GetData.
class DataObject final : public IDataObject {
public:
    void add(CLIPFORMAT format, std::string bytes) {
        formats_.push_back({format, std::move(bytes)});
    }
    void addText(const std::wstring& text) {
        add(CF_UNICODETEXT,
            std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2));
    }
    // A file list as a file manager gives it: DROPFILES, then the names, each ending in a NUL,
    // and one more NUL.
    void addFiles(const std::vector<std::wstring>& names) {
        DROPFILES header{};
        header.pFiles = sizeof header;
        header.fWide = TRUE;
        std::string block(reinterpret_cast<const char*>(&header), sizeof header);
        for (const std::wstring& name : names)
            block.append(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * 2);
        block.append(2, '\0');
        add(CF_HDROP, block);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* medium) override {
        const std::string* bytes = find(f);
        if (!bytes)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = blockOf(bytes->data(), bytes->size());
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        return find(f) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    const std::string* find(const FORMATETC* f) const {
        if (!f || !(f->tymed & TYMED_HGLOBAL) || f->dwAspect != DVASPECT_CONTENT)
            return nullptr;
        for (const auto& [format, bytes] : formats_)
            if (format == f->cfFormat)
                return &bytes;
        return nullptr;
    }
    std::vector<std::pair<CLIPFORMAT, std::string>> formats_;
};

CLIPFORMAT rawFormat() {
    return CLIPFORMAT(RegisterClipboardFormatW(L"application/x-scrivora-bytes"));
}

// The screen point a little right of the left edge of the cell at `row` and `column`: a drop
// there goes in before that cell's byte.
POINTL cellPoint(const Memo& memo, int row, int column) {
    const SIZE cell = memo.cellSize();
    POINT p{column * cell.cx + cell.cx / 4, row * cell.cy + cell.cy / 2};
    ClientToScreen(memo.handle(), &p);
    return {p.x, p.y};
}

} // namespace

// A drop: the bytes go in at the cell dropped on as one step Undo takes back, the caret after
// them; this program's bytes before text, text mapped to DOS bytes with the document's own
// line break; files are opened instead; data with nothing to take changes nothing.
TEST(dropsGoInWhereTheyAreDropped) {
    TempFolder folder;
    const fs::path dropped = folder / L"dropped file.nfo";
    writeFile(dropped, "\xc9\xcd\xbb from a file\r\n");
    const std::wstring other = (folder / L"second.txt").wstring();
    struct Row {
        const char* name;
        std::string document;
        std::optional<std::wstring> text;
        std::optional<std::string> raw;
        std::vector<std::wstring> files;
        int row, column; // where it is dropped
        std::string expected;
        Position caret;        // after the drop
        bool opened = false;   // the dropped file is the document now
        std::string ansi = {}; // CF_TEXT, from a program that offers nothing else
    };
    // clang-format off
    const Row rows[] = {
        {"text into a CR LF document", "abcd\r\nef", L"x\u263a\ny", {}, {}, 0, 2,
         "abx\x01\r\nycd\r\nef", 7},
        {"text into an LF document, CR LF and a lone CR", "one\ntwo\n", L"1\r\n2\r3", {}, {}, 1, 1,
         "one\nt1\n2\n3wo\n", 10},
        {"no DOS glyph: a question mark", "ab", L"\u20ac\u00e9", {}, {}, 0, 1,
         "a?\x82" "b", 3},
        {"past a line's end: at the end", "ab\r\ncd", L"Z", {}, {}, 0, 30,
         "abZ\r\ncd", 3},
        {"below the last line: on the last row", "ab\r\ncd", L"Z", {}, {}, 9, 1,
         "ab\r\ncZd", 6},
        {"the bytes before the text", "ab", L"text", std::string("\0\xff\r\n\x1a", 5), {}, 0, 1,
         std::string("a\0\xff\r\n\x1a" "b", 7), 6},
        {"the bytes alone", "", {}, std::string("\x7f\xb0\xdb"), {}, 0, 0,
         "\x7f\xb0\xdb", 3},
        {"ANSI text alone", "ab\ncd", {}, {}, {}, 0, 1,
         "aA-z\nb\ncd", 5, false, "A-z\r\n"},
        {"files with their names as text: the first opened", "kept", L"C:\\a.txt", {},
         {dropped.wstring(), other}, 0, 1,
         "\xc9\xcd\xbb from a file\r\n", 0, true},
        {"nothing to take", "kept", {}, {}, {}, 0, 1,
         "kept", 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        std::printf("         %s\n", r.name);
        CurrentFileName.clear();
        TForm1 form({});
        Memo& memo = *form.Memo1;
        memo.setDocument(documentOf(r.document));
        DataObject data;
        if (r.raw)
            data.add(rawFormat(), *r.raw);
        if (r.text)
            data.addText(*r.text);
        if (!r.ansi.empty())
            data.add(CF_TEXT, r.ansi + '\0');
        if (!r.files.empty())
            data.addFiles(r.files);
        data.add(CLIPFORMAT(RegisterClipboardFormatW(L"Other Program Picture")), "pict");

        IDropTarget* target = memo.dropTarget();
        const POINTL at = cellPoint(memo, r.row, r.column);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        CHECK(target->DragEnter(&data, MK_LBUTTON, at, &effect) == S_OK);
        CHECK(target->DragOver(MK_LBUTTON, at, &effect) == S_OK);
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        CHECK(target->Drop(&data, 0, at, &effect) == S_OK);
        const bool takes = r.text || r.raw || !r.files.empty() || !r.ansi.empty();
        CHECK_EQ(effect, DWORD(takes ? DROPEFFECT_COPY : DROPEFFECT_NONE));
        CHECK_EQ(bytesOf(memo.document()), r.expected);
        CHECK_EQ(memo.dropCaret(), Position(-1));
        CHECK_EQ(CurrentFileName == dropped, r.opened);
        if (r.opened || !takes)
            continue;
        CHECK_EQ(memo.core().caret(), r.caret);
        CHECK_EQ(memo.core().anchor(), r.caret);
        memo.core().undo();
        CHECK_EQ(bytesOf(memo.document()), r.document);
    }
    CurrentFileName.clear();
}

// While something is dragged over the editor: the effect it would have, and for text a caret
// drawn where it would go in (the real caret stays); none once the drag leaves.
TEST(aDragShowsWhatADropWouldDo) {
    enum Data { Text, Bytes, Files, Nothing };
    struct Row {
        const char* name;
        Data data;
        DWORD keys, allowed, effect;
        bool disabled = false; // the window, as a modal dialog leaves it
    };
    const Row rows[] = {
        {"text: a copy", Text, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {"text with Shift: a move", Text, MK_LBUTTON | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         DROPEFFECT_MOVE},
        {"text with Ctrl: a copy", Text, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         DROPEFFECT_COPY},
        {"text that may only move", Text, MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {"bytes: a copy", Bytes, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY},
        {"files: a copy, never a move", Files, MK_LBUTTON | MK_SHIFT,
         DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
        {"files that may only move: refused", Files, MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_NONE},
        {"nothing to take: refused", Nothing, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         DROPEFFECT_NONE},
        {"text while a modal dialog is up: refused", Text, MK_LBUTTON,
         DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_NONE, true},
        {"files while a modal dialog is up: refused", Files, MK_LBUTTON, DROPEFFECT_COPY,
         DROPEFFECT_NONE, true},
    };
    for (const Row& r : rows) {
        std::printf("         %s\n", r.name);
        TForm1 form({});
        Memo& memo = *form.Memo1;
        memo.setDocument(documentOf("ab\r\nlonger line\r\n"));
        memo.core().setSelection(1, 1);
        DataObject data;
        if (r.data == Text)
            data.addText(L"dragged");
        if (r.data == Bytes)
            data.add(rawFormat(), "\x01\x02");
        if (r.data == Files)
            data.addFiles({L"C:\\file.txt"});
        EnableWindow(form.handle(), !r.disabled);
        const bool text = (r.data == Text || r.data == Bytes) && !r.disabled;

        // Past the end of the first line, where its cells are blank: the drop caret is the only
        // thing drawn there.
        const auto pixelAt = [&memo](Position pos) {
            const ViewState::Box box = memo.view().caretBox(pos, false);
            RECT client{};
            GetClientRect(memo.handle(), &client);
            const HDC screen = GetDC(nullptr);
            const HDC dc = CreateCompatibleDC(screen);
            const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
            ReleaseDC(nullptr, screen);
            const HGDIOBJ old = SelectObject(dc, bitmap);
            SendMessageW(memo.handle(), WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
            const COLORREF colour = GetPixel(dc, box.x, box.y + box.height / 2);
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            return colour;
        };
        const COLORREF blank = GetSysColor(COLOR_WINDOW), drawn = GetSysColor(COLOR_WINDOWTEXT);
        CHECK_EQ(pixelAt(2), blank);

        IDropTarget* target = memo.dropTarget();
        DWORD effect = r.allowed;
        CHECK(target->DragEnter(&data, r.keys, cellPoint(memo, 0, 5), &effect) == S_OK);
        CHECK_EQ(effect, r.effect);
        CHECK_EQ(memo.dropCaret(), Position(text ? 2 : -1));
        CHECK_EQ(pixelAt(2), text ? drawn : blank);
        // On to the second line, its fourth cell; the effect asked again, keys and all.
        effect = r.allowed;
        CHECK(target->DragOver(r.keys, cellPoint(memo, 1, 3), &effect) == S_OK);
        CHECK_EQ(effect, r.effect);
        CHECK_EQ(memo.dropCaret(), Position(text ? 7 : -1));
        CHECK_EQ(pixelAt(2), blank);
        CHECK_EQ(memo.core().caret(), Position(1));
        CHECK(target->DragLeave() == S_OK);
        CHECK_EQ(memo.dropCaret(), Position(-1));
        // Refused all the way: a drop there does nothing either.
        if (r.effect == DROPEFFECT_NONE) {
            effect = r.allowed;
            CHECK(target->Drop(&data, r.keys, cellPoint(memo, 1, 3), &effect) == S_OK);
            CHECK_EQ(effect, DWORD(DROPEFFECT_NONE));
        }
        CHECK_EQ(bytesOf(memo.document()), std::string("ab\r\nlonger line\r\n"));
    }
}

// Text held over the editor within a cell of an edge scrolls the view that way, a step at a
// time, the drop caret following; anywhere else, or once the drag has left, nothing scrolls.
TEST(aDragHeldAtAnEdgeScrollsTheView) {
    struct Row {
        const char* name;
        double x, y;       // in the client area, 0 to 1 of its width and height
        int rows, columns; // the way the view goes: -1, 0, 1
    };
    const Row rows[] = {
        {"the bottom edge", 0.5, 0.995, 1, 0}, {"the top edge", 0.5, 0.005, -1, 0},
        {"the right edge", 0.995, 0.5, 0, 1},  {"the left edge", 0.005, 0.5, 0, -1},
        {"the middle", 0.5, 0.5, 0, 0},
    };
    std::string bytes;
    Position middle = 0; // of line 150, 200 columns in
    for (int i = 0; i < 300; ++i) {
        if (i == 150)
            middle = Position(bytes.size()) + 200;
        bytes += "line " + std::to_string(i) + std::string(400, '.') + "\r\n";
    }
    const auto sign = [](long long d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
    // Runs the messages until `changed` or, with `expected` false, for a moment.
    const auto pumpUntil = [](const std::function<bool()>& changed, bool expected) {
        for (int i = 0; i < (expected ? 500 : 30) && !changed(); ++i) {
            pumpAll();
            Sleep(10);
        }
    };
    for (const Row& r : rows) {
        std::printf("         %s\n", r.name);
        TForm1 form({});
        Memo& memo = *form.Memo1;
        memo.setWordWrap(false);
        memo.setDocument(documentOf(bytes));
        // The middle of the document, both ways: the caret there, brought into view.
        memo.core().setSelection(middle, middle);
        const ViewState& view = memo.view();
        const Position top = view.top();
        const Column first = view.firstColumn();
        CHECK(top > 0 && first > 0);
        POINT client{LONG(r.x * view.width()), LONG(r.y * view.height())};
        POINT screen = client;
        ClientToScreen(memo.handle(), &screen);

        DataObject data;
        data.addText(L"dragged");
        IDropTarget* target = memo.dropTarget();
        DWORD effect = DROPEFFECT_COPY;
        CHECK(target->DragEnter(&data, MK_LBUTTON, {screen.x, screen.y}, &effect) == S_OK);
        const auto moved = [&] { return view.top() != top || view.firstColumn() != first; };
        pumpUntil(moved, r.rows || r.columns);
        CHECK_EQ(sign(view.top() - top), r.rows);
        CHECK_EQ(sign(view.firstColumn() - first), r.columns);
        CHECK_EQ(memo.dropCaret(), view.positionAtPoint(client.x, client.y));

        CHECK(target->DragLeave() == S_OK);
        const Position topAfter = view.top();
        const Column firstAfter = view.firstColumn();
        pumpUntil([&] { return view.top() != topAfter || view.firstColumn() != firstAfter; },
                  false);
        CHECK_EQ(view.top(), topAfter);
        CHECK_EQ(view.firstColumn(), firstAfter);
    }
}

// The editor takes drops once its window has been painted (a moment later), not before, and
// stops taking them as it goes: the system lets go of its drop target then.
TEST(theEditorTakesDropsOnceShownAndStopsAsItGoes) {
    CHECK(SUCCEEDED(OleInitialize(nullptr)));
    auto form = std::make_unique<TForm1>(std::vector<std::wstring>{});
    const HWND editor = form->Memo1->handle();
    pumpAll();
    CHECK(!form->Memo1->takesDrops()); // never painted: hidden
    ShowWindow(form->handle(), SW_SHOWNORMAL);
    UpdateWindow(form->handle());
    for (int i = 0; i < 1000 && !form->Memo1->takesDrops(); ++i) {
        pumpAll();
        Sleep(10);
    }
    CHECK(form->Memo1->takesDrops());
    IDropTarget* target = form->Memo1->dropTarget();
    CHECK_EQ(RegisterDragDrop(editor, target), DRAGDROP_E_ALREADYREGISTERED);
    // Held here beyond the window: once it is gone, this is the last reference.
    target->AddRef();
    form.reset();
    pumpAll();
    // A drop that still came finds no editor, and is refused.
    DWORD effect = DROPEFFECT_COPY;
    DataObject late;
    late.addText(L"late");
    CHECK(target->Drop(&late, 0, {0, 0}, &effect) == S_OK);
    CHECK_EQ(effect, DWORD(DROPEFFECT_NONE));
    CHECK_EQ(target->Release(), ULONG(0));
    OleUninitialize();
}

namespace {

// Another program's window on a thread of its own that puts text on the clipboard to be made
// when asked; it stops taking messages until woken when told to hang, and wakes by itself
// after a while, so a paste that waited for it gets the text late instead of never.
class OtherProgram {
public:
    explicit OtherProgram(bool hang) : hang_(hang) {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &OtherProgram::run, this, 0, nullptr);
        WaitForSingleObject(ready_, INFINITE);
    }
    ~OtherProgram() {
        SetEvent(wake_);
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(wake_);
        CloseHandle(ready_);
    }
    HWND handle() const { return hwnd_; }

private:
    static DWORD WINAPI run(void* p) {
        auto* self = static_cast<OtherProgram*>(p);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &OtherProgram::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HangingProgram";
        RegisterClassW(&wc);
        self->hwnd_ = CreateWindowW(L"HangingProgram", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        OpenClipboard(self->hwnd_);
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, nullptr);
        CloseClipboard();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        SetEvent(self->ready_);
        if (self->hang_)
            WaitForSingleObject(self->wake_, 60000);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        return 0;
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_RENDERFORMAT && wParam == CF_UNICODETEXT) {
            static const wchar_t text[] = L"late";
            SetClipboardData(CF_UNICODETEXT, blockOf(text, sizeof text));
            return 0;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(hwnd);
            return 0;
        }
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    bool hang_;
    HWND hwnd_ = nullptr;
    HANDLE ready_ = nullptr, wake_ = nullptr, thread_ = nullptr;
};

} // namespace

// A paste of text another program offered for later: made when asked while it answers, found
// absent at once while it hangs (asking would wait until it answers again).
TEST(aPasteFromAProgramThatHangsFindsNothing) {
    struct Row {
        const char* name;
        bool hang;
        std::string expected;
    };
    const Row rows[] = {
        {"an answering program", false, "abclate"},
        {"a hung program", true, "abc"},
    };
    for (const Row& r : rows) {
        std::printf("         %s\n", r.name);
        TForm1 form({});
        form.Memo1->setDocument(documentOf("abc"));
        form.Memo1->core().setSelection(3, 3);
        const OtherProgram other(r.hang);
        // The system counts a program as hung after seconds without taking a message.
        for (int i = 0; r.hang && !IsHungAppWindow(other.handle()) && i < 300; ++i)
            Sleep(100);
        CHECK_EQ(IsHungAppWindow(other.handle()) != FALSE, r.hang);
        form.Paste1Click();
        CHECK_EQ(bytesOf(form.Memo1->document()), r.expected);
    }
}

int main(int argc, char** argv) {
    return wintest::run(argc, argv);
}
