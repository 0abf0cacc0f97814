// HiddenEdit: the window's two hidden plain edits, the clipboard's probe (Memo1) and its stash
// (Memo3). Through them the edit commands reach the clipboard's text without asking the
// clipboard what it holds.
#pragma once

#include <QObject>
#include <QString>

// Never shown, and only ever cleared, filled from the clipboard, selected and copied back, so
// it keeps the text as one string with a selection and lays nothing out: the clipboard's text
// passes through exactly as it was (any Unicode), and taking in 100 MB costs a shared copy,
// not a layout.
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

    const QString& text() const { return Text; }
    qsizetype selectionLength() const { return SelEnd - SelStart; }

private:
    QString Text;
    qsizetype SelStart = 0; // the selection is [SelStart, SelEnd); the caret is at SelEnd
    qsizetype SelEnd = 0;
};
