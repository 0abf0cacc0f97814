// HiddenEdit: the window's two hidden plain edits, the clipboard's probe (Memo1) and its stash
// (Memo3). Through them the edit commands reach the clipboard's text without asking the
// clipboard what it holds.
#pragma once

#include "bytesnapshot.h"

#include <QObject>
#include <QString>

// Never shown, and only ever cleared, filled from the clipboard, selected and copied back, so
// it keeps the text as one string with a selection and lays nothing out: the clipboard's text
// passes through exactly as it was (any Unicode), and taking in 100 MB costs a shared copy,
// not a layout.
//
// Text that the editor copied is not made at all: a paste over the whole content keeps the
// clipboard's snapshot of the bytes instead, and copying all of it back offers the same text
// made from the same snapshot. So the poller's probe and Delete's stash cost nothing, however
// large the copy; the text is made only when something needs it as text.
class HiddenEdit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void clear();
    // The clipboard's text replaces the selection; nothing happens when it holds no text.
    void paste();
    void selectAll();
    // The selection goes to the clipboard as plain text; nothing happens when it is empty.
    void copy() const;

    bool isEmpty() const { return Bytes.empty() && Text.isEmpty(); }
    QString text() const;

private:
    // Makes the text of a snapshot held, before an edit that needs it.
    void makeText();

    QString Text;
    qsizetype SelStart = 0; // the selection is [SelStart, SelEnd); the caret is at SelEnd
    qsizetype SelEnd = 0;
    // Or, instead of Text, the editor's bytes whose text the edit holds; either all of it is
    // selected or nothing (the caret at its end).
    ByteSnapshot Bytes;
    bool BytesSelected = false;
};
