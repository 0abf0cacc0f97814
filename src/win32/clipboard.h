// The editor's bytes on the Windows clipboard and back, in the two formats of every Scrivora:
// CF_UNICODETEXT, each byte as its DOS glyph, for every other program; and a registered
// format under the name the Linux program uses, the bytes exactly, between Scrivora windows.
// Both are offered with delayed rendering: Copy keeps a snapshot of the selection (no copy of
// its bytes) and a format is made from it only when a program asks for it, so copying 1 GiB
// costs nothing until it is pasted.
#pragma once

#include "bytesnapshot.h"

#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

class Clipboard {
public:
    // `owner` is the window that owns what Copy puts on the clipboard and receives the
    // rendering messages, which it passes to handle().
    explicit Clipboard(HWND owner) : owner_(owner) {}

    // The registered format of the raw bytes.
    static UINT rawFormat();

    // Empties the clipboard and offers `bytes` in both formats, made later. Throws ScrivoraError
    // when the clipboard cannot be opened.
    void offer(ByteSnapshot bytes);
    // What this window offers now; empty once another program took the clipboard over.
    const ByteSnapshot& offered() const { return offered_; }

    // The owner's clipboard messages: WM_RENDERFORMAT, WM_RENDERALLFORMATS (the window is about
    // to go: both formats are made now) and WM_DESTROYCLIPBOARD (the snapshot is dropped).
    // Returns false for any other message.
    bool handle(UINT message, WPARAM wParam);

    // The bytes a paste inserts: the raw bytes when the clipboard has them, else its text
    // mapped to DOS bytes with `lineBreak` for every line break; nothing when it has neither,
    // or when they are another program's that has stopped answering (asking it for data it
    // offered for later would wait for it without end).
    std::optional<std::string> pasteBytes(std::string_view lineBreak) const;

    // The bytes of a global block as a paste or a drop takes them: a block of the raw format
    // whole, a CF_UNICODETEXT block's text up to its NUL mapped to DOS bytes with `lineBreak`
    // for every line break. Nothing when the block cannot be read.
    static std::optional<std::string> bytesOf(HGLOBAL block, bool raw, std::string_view lineBreak);

    // Whether the clipboard offers text, from its formats alone: no program's data is opened.
    static bool offersText();

    // The snapshot as CF_UNICODETEXT: the glyphs, each line break as CR LF, ending in a NUL.
    static HGLOBAL renderText(const ByteSnapshot& bytes);
    static HGLOBAL renderRaw(const ByteSnapshot& bytes);

private:
    HWND owner_;
    ByteSnapshot offered_;
};
