// DosTextEdit: the editor control. It shows one document on a fixed grid of cells, one byte
// per cell, each byte drawn as its DOS glyph, and edits it without ever converting its
// bytes. The main window holds it as `Memo`. It shows no context menu of its own: a request
// for one is emitted as customContextMenuRequested(), for the owner to show its menu.
#pragma once

#include "document.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QMimeData;
class QPrinter;

class DosTextEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DosTextEdit(QWidget* parent = nullptr);
    ~DosTextEdit() override;

    // --- The document as a whole
    const Document& document() const;
    // Replaces the text with a file's bytes; a fresh undo history. Throws ScrivoraError and
    // then leaves the text as it was.
    void loadFile(const QString& path);
    // Replaces the text with a document loaded elsewhere (DocumentLoader); a fresh undo
    // history.
    void setDocument(Document&& document);
    // Writes the text's bytes to a file (atomically). Throws ScrivoraError.
    void saveFile(const QString& path) const;
    // Replaces the text with `bytes`; a fresh undo history.
    void setBytes(std::string_view bytes);
    std::string bytes() const;
    // Empties the text as one ordinary, undoable edit.
    void clear();

    // --- Editing commands
    void undo();
    void redo();
    // Cut and copy put the selection on the clipboard in two formats: as text/plain (each byte
    // as its glyph, line breaks as "\n") and as the raw bytes (clipboardMimeType()). The
    // clipboard keeps a snapshot of the bytes and makes each format only when it is asked
    // for. Without a selection they do nothing.
    void cut();
    void copy() const;
    // Replaces the selection with the clipboard's raw bytes when present, else with its text
    // mapped back through the glyph table (line breaks in the document's convention, "?"
    // for a character without a DOS glyph). Does nothing when the clipboard holds no text.
    void paste();
    void selectAll();
    // Inserts text dropped at a point of the viewport, mapped as paste() maps the clipboard's;
    // the caret goes after it. Text only: a file dropped is the owner's to open.
    void dropText(const QMimeData& data, QPoint viewportPoint);
    static bool isDroppedText(const QMimeData& data);

    // --- Caret and selection, as byte offsets
    Position caretPosition() const;
    Position anchorPosition() const;
    Position selectionStart() const;
    Position selectionLength() const;
    void setSelection(Position anchor, Position caret);

    Line lineCount() const;

    // In overwrite mode a typed byte replaces the byte under the caret, except a line break
    // or the document's end, and the caret is a block over its cell. Ins toggles it.
    bool overwriteMode() const;
    void setOverwriteMode(bool on);

    // --- Display
    bool wordWrap() const;
    void setWordWrap(bool on);
    // Any integer is kept as set (0, negative, huge); drawing clamps it to a sane range.
    int fontPointSize() const;
    void setFontPointSize(int points);
    // Zoom: the font size `steps` steps up (or down), each to the nearest size that draws
    // larger (smaller) cells, kept within 1 to 255, the sizes the settings file holds. Ctrl
    // with the wheel, Ctrl++, Ctrl+= and Ctrl+- zoom by one step.
    void zoom(int steps);

    // Prints the whole document on the printer's printable page, page after page, telling
    // `progress` how far it has come (0 to 1); it returns false to cancel, and print() then
    // returns false. Throws ScrivoraError when the printer cannot be opened, or it or the
    // print system fails on the way.
    bool print(QPrinter* printer, const std::function<bool(double)>& progress = {}) const;

    // --- For the owner and for tests
    // The font glyphs are drawn in (its pixel size is the point size, clamped) and the cell
    // of the grid: column c is drawn at c * cellSize().width().
    QFont textFont() const;
    QSize cellSize() const;
    // The byte offset at the start of the first visible row.
    Position topPosition() const;
    // The private clipboard format that carries the selected bytes exactly.
    static QString clipboardMimeType();

signals:
    void textChanged();      // any change of the bytes: edit, undo, redo, paste, load, clear
    void selectionChanged(); // the caret or the selection moved

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
