// The Edit menu's side of the window: its commands (Undo, Cut, Copy, Paste, Delete, Select
// All), the states of its entries and of the context menu's, the accelerators that a grey
// entry stops, and the clipboard poller.
#include "form1.h"

#include "editmenu.h"

#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

// ---------------------------------------------------------------------------------------------
// Edit commands and menu state

namespace {

// The Edit entries' states, as the main menu shows them (the context menu follows it).
editmenu::Entries editEntries(const TForm1& form) {
    const auto on = [&](WORD id) {
        return !(GetMenuState(form.Edit1, id, MF_BYCOMMAND) & MF_GRAYED);
    };
    return {on(TForm1::Undo1), on(TForm1::Cut1), on(TForm1::Copy1), on(TForm1::Paste1),
            on(TForm1::Delete1)};
}

// Sets both menus' Edit entries from `e`.
void setEditEntries(TForm1& form, const editmenu::Entries& e) {
    const std::pair<WORD, bool> entries[] = {
        {TForm1::Undo1, e.undo},   {TForm1::Undo2, e.undo},   {TForm1::Cut1, e.cut},
        {TForm1::Cut2, e.cut},     {TForm1::Copy1, e.copy},   {TForm1::Copy2, e.copy},
        {TForm1::Paste1, e.paste}, {TForm1::Paste2, e.paste}, {TForm1::Delete1, e.del},
        {TForm1::Delete2, e.del},
    };
    for (const auto& [id, on] : entries) // the context menu's ids are those from Undo2 on
        EnableMenuItem(id >= TForm1::Undo2 ? form.PopupMenu1 : form.Edit1, id,
                       MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Applies one of editmenu's rules to the window's Edit entries.
template <class Rule> void applyEditRule(TForm1& form, Rule rule) {
    editmenu::Entries e = editEntries(form);
    rule(e);
    setEditEntries(form, e);
}

// The clipboard's plain text, for Delete's stash: what it held before, given back afterwards.
class ClipboardStash {
public:
    explicit ClipboardStash(HWND owner) : owner_(owner) {}
    void clear() { text_.clear(); }
    // The clipboard's text, when it holds any.
    void paste() {
        if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner_))
            return;
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT))
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                text_.assign(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)));
                GlobalUnlock(data);
            }
        CloseClipboard();
    }
    void selectAll() {}
    // Puts the text back as plain text; with none, the clipboard stays as it is.
    void copy() const {
        if (text_.empty() || !OpenClipboard(owner_))
            return;
        const std::size_t bytes = (text_.size() + 1) * sizeof(wchar_t);
        if (const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(GlobalLock(data), text_.c_str(), bytes);
            GlobalUnlock(data);
            EmptyClipboard();
            if (!SetClipboardData(CF_UNICODETEXT, data))
                GlobalFree(data);
        }
        CloseClipboard();
    }

private:
    HWND owner_;
    std::wstring text_;
};

} // namespace

bool TForm1::translate(MSG& msg) const {
    if (fieldKeepsKey(msg)) // the find bar's field edits its own text with these
        return false;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        ACCEL keys[32];
        const int count = CopyAcceleratorTableW(accelerators_, keys, int(std::size(keys)));
        const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0,
                   alt = GetKeyState(VK_MENU) < 0;
        for (int i = 0; i < count; ++i) {
            const ACCEL& k = keys[i];
            if (k.key != msg.wParam || bool(k.fVirt & FCONTROL) != ctrl ||
                bool(k.fVirt & FSHIFT) != shift || bool(k.fVirt & FALT) != alt)
                continue;
            for (HMENU menu : {File1, Edit1})
                if (UINT state = GetMenuState(menu, k.cmd, MF_BYCOMMAND);
                    state != UINT(-1) && (state & MF_GRAYED))
                    return false;
        }
    }
    return TranslateAcceleratorW(hwnd_, accelerators_, &msg);
}

void TForm1::Undo1Click() {
    Memo1->core().undo();
}

// Delete takes the selection away through the clipboard and gives the clipboard its earlier
// text back, as plain text; when it held no text, it keeps the deleted text.
void TForm1::Delete1Click() {
    ClipboardStash stash(hwnd_);
    struct Editor {
        HWND window;
        void cut() { SendMessageW(window, WM_COMMAND, Cut1, 0); } // the Cut entry's own way
    } editor{hwnd_};
    editmenu::deleteThroughClipboard(stash, editor);
}

void TForm1::SelectAll1Click() {
    Memo1->core().selectAll();
}

void TForm1::MemoChange() {
    applyEditRule(*this, editmenu::textChanged);
}

void TForm1::MemoSelectionChange() {
    const bool selected = Memo1->core().hasSelection();
    applyEditRule(*this, [&](editmenu::Entries& e) { editmenu::selectionChanged(e, selected); });
}

// ---------------------------------------------------------------------------------------------
// The clipboard and its poller

// A snapshot of the selection goes on the clipboard, then the selection goes as one edit.
void TForm1::Cut1Click() {
    EditorCore& core = Memo1->core();
    if (!core.hasSelection())
        return;
    Copy1Click();
    core.replaceSelection({});
}

// Only a snapshot: the formats are made from it when a program asks for them.
void TForm1::Copy1Click() {
    const EditorCore& core = Memo1->core();
    if (!core.hasSelection())
        return;
    const Position start = core.selectionStart();
    Clipboard1->offer(core.document().snapshot(start, core.selectionEnd() - start));
    applyEditRule(*this, editmenu::clipboardHasText);
}

// Bytes this window offered that lie in one run go in straight from its snapshot; anything
// else through the clipboard (the raw bytes, or the text mapped to DOS bytes with the
// document's line break).
void TForm1::Paste1Click() {
    EditorCore& core = Memo1->core();
    const ByteSnapshot own = Clipboard1->offered(); // held here, whatever the clipboard does
    if (GetClipboardOwner() == hwnd_ && own.runs().size() == 1) {
        core.replaceSelection(own.runs().front());
        return;
    }
    const std::optional<std::string> bytes =
        Clipboard1->pasteBytes(core.document().lineBreakBytes());
    if (bytes && !bytes->empty())
        core.replaceSelection(*bytes);
}

// The clipboard poller: whether the clipboard offers text, from its formats alone (no
// program's data is opened to decide a menu's state). Once Paste is on nothing turns it off,
// so from then on a tick asks nothing.
void TForm1::Timer1Timer() {
    if (editmenu::pollerLooks(editEntries(*this)) && Clipboard::offersText())
        applyEditRule(*this, editmenu::clipboardHasText);
}
