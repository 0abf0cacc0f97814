#include "droptarget.h"

#include "clipboard.h"
#include "glyphtext.h"
#include "latebinding.h"
#include "memo.h"

#include <climits>

namespace {

FORMATETC formatOf(CLIPFORMAT format) {
    return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool offers(IDataObject* data, CLIPFORMAT format) {
    FORMATETC f = formatOf(format);
    return data && data->QueryGetData(&f) == S_OK;
}

// The functions of ole32 the drops need, looked up when the first window registers. The
// library stays loaded for the rest of the run.
struct Ole {
    HRESULT(WINAPI* initialize)(void*) = nullptr;
    void(WINAPI* uninitialize)() = nullptr;
    HRESULT(WINAPI* registerDragDrop)(HWND, IDropTarget*) = nullptr;
    HRESULT(WINAPI* revokeDragDrop)(HWND) = nullptr;
    void(WINAPI* releaseStgMedium)(STGMEDIUM*) = nullptr;

    static const Ole* get() {
        static const Ole ole = [] {
            Ole o;
            const HMODULE lib = LoadLibraryW(L"ole32.dll");
            if (!lib)
                return o;
            const auto find = [lib](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                    reinterpret_cast<void (*)()>(GetProcAddress(lib, name)));
                return fn != nullptr;
            };
            if (!(find(o.initialize, "OleInitialize") && find(o.uninitialize, "OleUninitialize") &&
                  find(o.registerDragDrop, "RegisterDragDrop") &&
                  find(o.revokeDragDrop, "RevokeDragDrop") &&
                  find(o.releaseStgMedium, "ReleaseStgMedium")))
                o = Ole{};
            return o;
        }();
        return ole.initialize ? &ole : nullptr;
    }
};

// A format's data as a global block, released when this goes.
class Medium {
public:
    Medium(IDataObject* data, CLIPFORMAT format) {
        FORMATETC f = formatOf(format);
        ok_ = data->GetData(&f, &medium_) == S_OK;
        if (ok_ && medium_.tymed != TYMED_HGLOBAL) {
            release();
            ok_ = false;
        }
    }
    ~Medium() {
        if (ok_)
            release();
    }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    HGLOBAL block() const { return ok_ ? medium_.hGlobal : nullptr; }

private:
    // ReleaseStgMedium, or what it does for a global block should ole32 not be had.
    void release() {
        if (const Ole* ole = Ole::get()) {
            ole->releaseStgMedium(&medium_);
        } else if (medium_.pUnkForRelease) {
            medium_.pUnkForRelease->Release();
        } else if (medium_.tymed == TYMED_HGLOBAL) {
            GlobalFree(medium_.hGlobal);
        }
    }
    STGMEDIUM medium_{};
    bool ok_ = false;
};

} // namespace

std::filesystem::path firstDroppedFile(HDROP drop) {
    if (!drop)
        return {};
    const auto queryFile = LATE_BOUND(L"shell32.dll", DragQueryFileW);
    if (queryFile(drop, 0xFFFFFFFF, nullptr, 0) == 0)
        return {};
    const UINT length = queryFile(drop, 0, nullptr, 0);
    std::wstring name(length, L'\0');
    queryFile(drop, 0, name.data(), length + 1);
    return name;
}

// ----------------------------------------------------------------------------------------
// What a drag holds, and what a drop inserts

// Files first: a file manager offers the names as text too. Then this program's bytes, then
// text.
DropTarget::Kind DropTarget::kindOf(IDataObject* data) {
    if (offers(data, CF_HDROP))
        return Kind::Files;
    if (offers(data, CLIPFORMAT(Clipboard::rawFormat())))
        return Kind::Bytes;
    if (offers(data, CF_UNICODETEXT))
        return Kind::Text;
    if (offers(data, CF_TEXT))
        return Kind::AnsiText;
    return Kind::Nothing;
}

std::optional<std::string> DropTarget::droppedBytes(IDataObject* data, std::string_view lineBreak) {
    const Kind kind = kindOf(data);
    if (!isText(kind))
        return std::nullopt;
    if (kind == Kind::AnsiText) {
        // Text in the system's ANSI code page, up to its NUL: as UTF-16 first.
        const Medium medium(data, CF_TEXT);
        const char* p =
            medium.block() ? static_cast<const char*>(GlobalLock(medium.block())) : nullptr;
        if (!p)
            return std::nullopt;
        const std::size_t size = GlobalSize(medium.block());
        int n = 0;
        while (std::size_t(n) < size && n < INT_MAX && p[n] != '\0')
            ++n;
        std::u16string text(std::size_t(MultiByteToWideChar(CP_ACP, 0, p, n, nullptr, 0)), u'\0');
        MultiByteToWideChar(CP_ACP, 0, p, n, reinterpret_cast<wchar_t*>(text.data()),
                            int(text.size()));
        GlobalUnlock(medium.block());
        return glyphtext::fromText(text, lineBreak);
    }
    const bool raw = kind == Kind::Bytes;
    const Medium medium(data, CLIPFORMAT(raw ? Clipboard::rawFormat() : CF_UNICODETEXT));
    return Clipboard::bytesOf(medium.block(), raw, lineBreak);
}

// ----------------------------------------------------------------------------------------
// IDropTarget

void DropTarget::detach() {
    if (memo_)
        memo_->dragEnded();
    memo_ = nullptr;
    kind_ = Kind::Nothing;
}

HRESULT DropTarget::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *out = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG DropTarget::AddRef() {
    return ULONG(InterlockedIncrement(&references_));
}

ULONG DropTarget::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return ULONG(left);
}

// The source's text stays where it is (a copy) unless the user asks for a move with Shift, or
// the source allows nothing else. A file is opened, never moved: a move would have the file
// manager delete it.
DWORD DropTarget::effectFor(DWORD keys, DWORD allowed) const {
    if (!memo_ || kind_ == Kind::Nothing)
        return DROPEFFECT_NONE;
    if (kind_ == Kind::Files)
        return allowed & DROPEFFECT_COPY ? DROPEFFECT_COPY : allowed & DROPEFFECT_LINK;
    const bool move = (keys & MK_SHIFT) && !(keys & MK_CONTROL);
    if (move && (allowed & DROPEFFECT_MOVE))
        return DROPEFFECT_MOVE;
    if (allowed & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    return allowed & DROPEFFECT_MOVE;
}

// Nothing is taken while a modal dialog has disabled the window, as keys and clicks are not.
DropTarget::Kind DropTarget::takenKind(IDataObject* data) const {
    if (!memo_ || !IsWindowEnabled(GetAncestor(memo_->handle(), GA_ROOT)))
        return Kind::Nothing;
    return kindOf(data);
}

// The caret where the text would go, for text only.
void DropTarget::follow(POINTL point) {
    if (!memo_)
        return;
    if (!isText(kind_)) {
        memo_->dragEnded();
        return;
    }
    POINT p{point.x, point.y};
    ScreenToClient(memo_->handle(), &p);
    memo_->dragOver(p);
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    if (!effect)
        return E_INVALIDARG;
    kind_ = takenKind(data);
    *effect = effectFor(keys, *effect);
    follow(point);
    return S_OK;
}

HRESULT DropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
    if (!effect)
        return E_INVALIDARG;
    *effect = effectFor(keys, *effect);
    follow(point);
    return S_OK;
}

HRESULT DropTarget::DragLeave() {
    kind_ = Kind::Nothing;
    if (memo_)
        memo_->dragEnded();
    return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    if (!effect)
        return E_INVALIDARG;
    kind_ = takenKind(data);
    *effect = effectFor(keys, *effect);
    if (*effect == DROPEFFECT_NONE) {
        DragLeave();
        return S_OK;
    }
    follow(point);
    Memo& memo = *memo_;
    const Position at = memo.dropCaret();
    const Kind kind = kind_;
    DragLeave();
    // Through the owner, which shows what goes wrong; an error ends the drop without effect.
    const auto run = [&memo](const std::function<void()>& work) {
        if (memo.OnDrop)
            return memo.OnDrop(work);
        try {
            work();
            return true;
        } catch (...) {
            return false;
        }
    };
    bool done = false;
    if (kind == Kind::Files) {
        const Medium medium(data, CF_HDROP);
        const std::filesystem::path name = firstDroppedFile(static_cast<HDROP>(medium.block()));
        if (!name.empty() && memo.OnDropFile)
            done = run([&] { memo.OnDropFile(name); });
    } else {
        done = run([&] {
            if (const auto bytes = droppedBytes(data, memo.document().lineBreakBytes());
                bytes && !bytes->empty())
                memo.core().insertAt(at, *bytes);
        });
    }
    if (!done)
        *effect = DROPEFFECT_NONE;
    return S_OK;
}

// ----------------------------------------------------------------------------------------
// Registration

bool registerDropTarget(HWND window, IDropTarget* target) {
    const Ole* ole = Ole::get();
    if (!ole)
        return false;
    const HRESULT init = ole->initialize(nullptr);
    if (FAILED(init))
        return false; // this thread's COM is of another kind: no drops here
    if (ole->registerDragDrop(window, target) != S_OK) {
        ole->uninitialize();
        return false;
    }
    return true;
}

void revokeDropTarget(HWND window) {
    if (const Ole* ole = Ole::get()) {
        ole->revokeDragDrop(window);
        ole->uninitialize();
    }
}
