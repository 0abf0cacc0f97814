// HiddenEdit: a string and a selection, exchanged with the clipboard as plain text.
#include "hiddenedit.h"

#include "clipboardtext.h"

#include <QClipboard>
#include <QGuiApplication>

using clipboardtext::ClipboardContent;

// This resets both forms: the text with its selection, and the snapshot with its flag.
void HiddenEdit::clear() {
    Text.clear();
    SelStart = SelEnd = 0;
    Bytes = {};
    BytesSelected = false;
}

QString HiddenEdit::text() const {
    // While a snapshot is held, the text is made from it on each call and not stored, so this
    // const read never changes which form is held.
    return Bytes.empty() ? Text : clipboardtext::toText(Bytes);
}

void HiddenEdit::makeText() {
    if (Bytes.empty())
        return;
    Text = clipboardtext::toText(Bytes);
    // A fully selected snapshot becomes fully selected text; otherwise the caret goes to the end,
    // as the snapshot allowed nothing else.
    SelStart = BytesSelected ? 0 : Text.size();
    SelEnd = Text.size();
    Bytes = {};
    BytesSelected = false;
}

void HiddenEdit::paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const auto* own = qobject_cast<const ClipboardContent*>(mime);
    // A paste replaces everything when the whole text or the whole snapshot is selected. An empty
    // text counts too, since 0 equals its size.
    const bool replacesAll = Bytes.empty() ? SelStart == 0 && SelEnd == Text.size() : BytesSelected;
    // Only then is the editor's own copy kept as bytes; every other paste goes through plain text.
    if (own && replacesAll) {
        if (own->bytes().empty())
            return; // no text
        Text.clear();
        SelStart = SelEnd = 0;
        Bytes = own->bytes();
        BytesSelected = false;
        return;
    }
    const QString clip = mime ? mime->text() : QString();
    if (clip.isEmpty())
        return;
    // A held snapshot becomes text first, so the selection offsets apply to a string.
    makeText();
    if (SelStart == 0 && SelEnd == Text.size())
        Text = clip; // replaces everything: shares the clipboard's string, copies nothing
    else
        Text.replace(SelStart, SelEnd - SelStart, clip);
    SelStart = SelEnd = SelStart + clip.size();
}

void HiddenEdit::selectAll() {
    if (!Bytes.empty()) {
        BytesSelected = true;
        return;
    }
    SelStart = 0;
    SelEnd = Text.size();
}

void HiddenEdit::copy() const {
    if (!Bytes.empty()) {
        if (BytesSelected)
            QGuiApplication::clipboard()->setMimeData(
                new ClipboardContent(Bytes, ClipboardContent::Formats::TextOnly));
        return;
    }
    if (SelEnd == SelStart)
        return;
    // A selection of the whole text passes the string itself rather than a copy from mid.
    QGuiApplication::clipboard()->setText(
        SelEnd - SelStart == Text.size() ? Text : Text.mid(SelStart, SelEnd - SelStart));
}
