// What the editor takes when another program drops something on it (OLE drag and drop).
// Text goes in at the cell it is dropped on, as one edit Undo takes back: the bytes of this
// program's registered format when the data has them, else its CF_UNICODETEXT mapped to DOS
// bytes as a paste maps it (or CF_TEXT, from a program that offers only that). While text is
// dragged over the editor a caret shows where it would go. Files are no text: the first one's name
// goes to the editor's owner, which opens it, as it opens a file dropped anywhere else on its
// window (WM_DROPFILES).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <ole2.h>
#include <shellapi.h>

class Memo;

// The first file of a drop's list; empty when it has none.
std::filesystem::path firstDroppedFile(HDROP drop);

class DropTarget final : public IDropTarget {
public:
    // Made with one reference, which its creator releases; the memo calls detach() as it goes.
    explicit DropTarget(Memo& memo) : memo_(&memo) {}
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    // The memo is going: the calls OLE may still make do nothing from now on.
    void detach();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // `point` is in screen pixels; `effect` holds the effects the source allows on the way in
    // and the one the drop would have on the way out.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                   DWORD* effect) override;

    // What a data object holds for the editor, looked at from its formats alone.
    enum class Kind { Nothing, Files, Bytes, Text, AnsiText };
    static bool isText(Kind kind) { return kind != Kind::Nothing && kind != Kind::Files; }
    static Kind kindOf(IDataObject* data);
    // The bytes a drop of `data` inserts (`lineBreak` for each line break of a text); nothing
    // when it has no text.
    static std::optional<std::string> droppedBytes(IDataObject* data, std::string_view lineBreak);

private:
    ~DropTarget() = default;
    DWORD effectFor(DWORD keys, DWORD allowed) const;
    Kind takenKind(IDataObject* data) const;
    void follow(POINTL point);

    Memo* memo_;
    LONG references_ = 1;
    Kind kind_ = Kind::Nothing; // of the drag over the editor now
};

// The editor's window registered as a drop target, OLE loaded then (ole32 is not among the
// program's imports: loading it at the start would slow the first paint). False when OLE is
// not to be had on this thread; revokeDropTarget undoes a registration that succeeded.
bool registerDropTarget(HWND window, IDropTarget* target);
void revokeDropTarget(HWND window);
