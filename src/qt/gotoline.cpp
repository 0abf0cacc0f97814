/*
 * Adapts the core line-number parser to Qt strings and runs the Go to Line input box, which moves
 * the caret to the start of the chosen line.
 */
#include "gotoline.h"

#include "dostextedit.h"
#include "linenumber.h"

#include <QInputDialog>

#include <string>

std::optional<Line> lineFromText(const QString& text, Line lines) {
    // The text is converted to UTF-8 and passed to the global overload; the leading :: keeps this
    // call from resolving to this same function.
    return ::lineFromText(std::string_view(text.toStdString()), lines);
}

void goToLine(QWidget* parent, DosTextEdit* edit) {
    const Document& doc = edit->document();
    bool ok = false;
    // The box is prefilled with the caret's current line, counted from 1.
    const QString text = QInputDialog::getText(
        parent, QStringLiteral("Go to Line"),
        QStringLiteral("Line number (1 to %1)").arg(doc.lineCount().value), QLineEdit::Normal,
        QString::number((doc.lineOf(edit->caretPosition()) + 1).value), &ok);
    if (!ok)
        return;
    // Counted again: a load that ended while the box was open has replaced the document.
    if (const std::optional<Line> line = lineFromText(text, doc.lineCount())) {
        const Position start = doc.lineStart(*line);
        // An empty selection at the line's start puts the caret there.
        edit->setSelection(start, start);
    }
}
