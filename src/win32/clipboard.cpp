#include "clipboard.h"

#include "glyphtext.h"
#include "scrivoraerror.h"

#include <cstring>

namespace {

// The clipboard opened for as long as this lives. Another program may hold it for a moment:
// a few tries before giving up.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) {
        for (int i = 0; i < 20 && !open_; ++i) {
            open_ = OpenClipboard(owner) != FALSE;
            if (!open_)
                Sleep(10);
        }
    }
    ~OpenClipboardScope() {
        if (open_)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool open() const { return open_; }

private:
    bool open_ = false;
};

// A movable global block of `size` bytes filled by `fill`, as SetClipboardData takes it.
template <class Fill> HGLOBAL globalBlock(std::size_t size, Fill fill) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (!block)
        return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    fill(static_cast<char*>(p));
    GlobalUnlock(block);
    return block;
}

void put(UINT format, HGLOBAL block) {
    if (block && !SetClipboardData(format, block))
        GlobalFree(block);
}

} // namespace

UINT Clipboard::rawFormat() {
    static const UINT format = [] {
        std::wstring name;
        for (const char* c = glyphtext::kRawBytesFormat; *c; ++c)
            name += wchar_t(*c);
        return RegisterClipboardFormatW(name.c_str());
    }();
    return format;
}

void Clipboard::offer(ByteSnapshot bytes) {
    const OpenClipboardScope scope(owner_);
    if (!scope.open())
        throw ScrivoraError("Cannot open the clipboard");
    EmptyClipboard(); // the earlier snapshot goes with WM_DESTROYCLIPBOARD, if it was ours
    offered_ = std::move(bytes);
    SetClipboardData(CF_UNICODETEXT, nullptr);
    SetClipboardData(rawFormat(), nullptr);
}

HGLOBAL Clipboard::renderText(const ByteSnapshot& bytes) {
    std::size_t units = 1; // the closing NUL
    glyphtext::forEachTextByte(bytes.runs(),
                               [&units](std::uint8_t b) { units += b == '\n' ? 2 : 1; });
    return globalBlock(units * sizeof(wchar_t), [&bytes](char* p) {
        auto* out = reinterpret_cast<wchar_t*>(p);
        glyphtext::forEachTextByte(bytes.runs(), [&out](std::uint8_t b) {
            if (b == '\n')
                *out++ = L'\r';
            *out++ = wchar_t(glyphtext::character(b));
        });
        *out = L'\0';
    });
}

HGLOBAL Clipboard::renderRaw(const ByteSnapshot& bytes) {
    return globalBlock(std::size_t(bytes.length()), [&bytes](char* p) { bytes.copy(p); });
}

bool Clipboard::handle(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_RENDERFORMAT:
        // The clipboard is open already, by the program asking.
        if (wParam == CF_UNICODETEXT)
            put(CF_UNICODETEXT, renderText(offered_));
        else if (wParam == rawFormat())
            put(rawFormat(), renderRaw(offered_));
        return true;
    case WM_RENDERALLFORMATS: {
        const OpenClipboardScope scope(owner_);
        // Still ours (another program may have taken it meanwhile): both formats made now.
        if (scope.open() && GetClipboardOwner() == owner_) {
            put(CF_UNICODETEXT, renderText(offered_));
            put(rawFormat(), renderRaw(offered_));
        }
        return true;
    }
    case WM_DESTROYCLIPBOARD:
        offered_ = {};
        return true;
    default:
        return false;
    }
}

std::optional<std::string> Clipboard::pasteBytes(std::string_view lineBreak) const {
    const UINT raw = rawFormat();
    const bool hasRaw = IsClipboardFormatAvailable(raw) != FALSE;
    if (!hasRaw && !IsClipboardFormatAvailable(CF_UNICODETEXT))
        return std::nullopt;
    // Data offered for later is made by its program when asked, and the asking waits for it
    // without end. A program the system counts as hung (no message taken for seconds) is not
    // asked: the paste finds nothing, as a paste finds nothing on X11 once its owner has let
    // the wait run out. A program that hangs only once asked still holds the paste up. A window
    // of this thread is answered by the asking itself, and cannot be hung while we run.
    const HWND holder = GetClipboardOwner();
    if (holder && GetWindowThreadProcessId(holder, nullptr) != GetCurrentThreadId() &&
        IsHungAppWindow(holder))
        return std::nullopt;
    const OpenClipboardScope scope(owner_);
    if (!scope.open())
        return std::nullopt;
    return bytesOf(GetClipboardData(hasRaw ? raw : CF_UNICODETEXT), hasRaw, lineBreak);
}

std::optional<std::string> Clipboard::bytesOf(HGLOBAL block, bool raw, std::string_view lineBreak) {
    if (!block)
        return std::nullopt;
    const void* p = GlobalLock(block);
    if (!p)
        return std::nullopt;
    const std::size_t size = GlobalSize(block);
    std::optional<std::string> bytes;
    if (raw) {
        // The block is as long as the bytes: that is how every program (and Wine's bridge to
        // the X11 clipboard) hands over a format of bytes without a length of its own.
        bytes.emplace(static_cast<const char*>(p), size);
    } else {
        const auto* text = static_cast<const char16_t*>(p);
        std::size_t n = 0;
        const std::size_t most = size / sizeof(char16_t);
        while (n < most && text[n] != u'\0') // the text ends at its NUL
            ++n;
        bytes = glyphtext::fromText(std::u16string_view(text, n), lineBreak);
    }
    GlobalUnlock(block);
    return bytes;
}

bool Clipboard::offersText() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(rawFormat());
}
