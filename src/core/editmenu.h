// The Edit menu's rules, for every front end: which entries are on (the context menu has the
// same ones), when the clipboard poller still needs to look, and the steps of Delete. A front
// end keeps the entries' states in its own menus; it reads them into Entries, lets a rule
// change them, and sets its menus from the result.
#pragma once

namespace editmenu {

struct Entries {
    bool undo = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool del = false;
};

// The text changed: Undo comes on. Nothing turns it off again: the editor's undo memory
// decides what Undo can still do.
inline void textChanged(Entries& e) {
    e.undo = true;
}

// Cut, Copy and Delete are on exactly while something is selected.
inline void selectionChanged(Entries& e, bool hasSelection) {
    e.cut = e.copy = e.del = hasSelection;
}

// After a Cut or a Copy, or when the poller found text on the clipboard: Paste comes on, and
// nothing turns it off again.
inline void clipboardHasText(Entries& e) {
    e.paste = true;
}

// The poller looks at the clipboard only while Paste is off: once it is on, what the clipboard
// holds can change nothing.
inline bool pollerLooks(const Entries& e) {
    return !e.paste;
}

// Delete removes the selection through the clipboard and gives the clipboard its earlier text
// back, as plain text only; when the clipboard held no text, it keeps the deleted text. `stash`
// is a hidden plain edit (clear, paste, selectAll, copy), `editor` the document's (cut).
template <class Stash, class Editor> void deleteThroughClipboard(Stash& stash, Editor& editor) {
    stash.clear();
    stash.paste();
    editor.cut();
    stash.selectAll();
    stash.copy();
    stash.clear();
}

} // namespace editmenu
