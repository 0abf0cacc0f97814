// Placeholder so the tree builds; the editor control is being written.
#include "dostextedit.h"

#include "documentfile.h"

struct DosTextEdit::Private {
    Document doc;
};

DosTextEdit::DosTextEdit(QWidget* parent) : QAbstractScrollArea(parent), d(new Private) {
    setContextMenuPolicy(Qt::CustomContextMenu);
}
DosTextEdit::~DosTextEdit() = default;
const Document& DosTextEdit::document() const { return d->doc; }
void DosTextEdit::loadFile(const QString& path) {
    d->doc = loadDocument(path);
    emit textChanged();
}
void DosTextEdit::saveFile(const QString& path) const { saveDocument(d->doc, path); }
void DosTextEdit::setBytes(std::string_view bytes) {
    d->doc = Document();
    d->doc.insert(0, bytes);
    d->doc.clearUndoHistory();
    emit textChanged();
}
std::string DosTextEdit::bytes() const { return d->doc.bytes(); }
void DosTextEdit::clear() {
    d->doc.erase(0, d->doc.length());
    emit textChanged();
}
void DosTextEdit::undo() {}
void DosTextEdit::redo() {}
void DosTextEdit::cut() {}
void DosTextEdit::copy() const {}
void DosTextEdit::paste() {}
void DosTextEdit::selectAll() {}
Position DosTextEdit::caretPosition() const { return 0; }
Position DosTextEdit::anchorPosition() const { return 0; }
Position DosTextEdit::selectionStart() const { return 0; }
Position DosTextEdit::selectionLength() const { return 0; }
void DosTextEdit::setSelection(Position, Position) {}
Line DosTextEdit::lineCount() const { return d->doc.lineCount(); }
bool DosTextEdit::wordWrap() const { return false; }
void DosTextEdit::setWordWrap(bool) {}
int DosTextEdit::fontPointSize() const { return 10; }
void DosTextEdit::setFontPointSize(int) {}
void DosTextEdit::print(QPrinter*) const {}
