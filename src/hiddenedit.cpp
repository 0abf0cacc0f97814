// HiddenEdit: a string and a selection, exchanged with the clipboard as plain text.
#include "hiddenedit.h"

#include <QClipboard>
#include <QGuiApplication>

void HiddenEdit::clear() {
    Text.clear();
    SelStart = SelEnd = 0;
}

void HiddenEdit::paste() {
    const QString clip = QGuiApplication::clipboard()->text();
    if (clip.isEmpty())
        return;
    if (SelStart == 0 && SelEnd == Text.size())
        Text = clip; // replaces everything: shares the clipboard's string, copies nothing
    else
        Text.replace(SelStart, SelEnd - SelStart, clip);
    SelStart = SelEnd = SelStart + clip.size();
}

void HiddenEdit::selectAll() {
    SelStart = 0;
    SelEnd = Text.size();
}

void HiddenEdit::copy() const {
    if (SelEnd == SelStart)
        return;
    QGuiApplication::clipboard()->setText(
        SelEnd - SelStart == Text.size() ? Text : Text.mid(SelStart, SelEnd - SelStart));
}
