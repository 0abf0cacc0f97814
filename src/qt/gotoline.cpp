#include "gotoline.h"

#include "dostextedit.h"

#include <QInputDialog>
#include <QRegularExpression>

#include <algorithm>

std::optional<Line> lineFromText(const QString& text, Line lines) {
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    if (m.captured(1) == QLatin1String("-"))
        return Line(0);
    bool ok = false;
    const qlonglong n = m.captured(2).toLongLong(&ok);
    if (!ok) // more digits than any document has lines
        return lines - 1;
    return std::clamp(Line(n - 1), Line(0), lines - 1);
}

void goToLine(QWidget* parent, DosTextEdit* edit) {
    const Document& doc = edit->document();
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, QStringLiteral("Go to Line"),
        QStringLiteral("Line number (1 to %1)").arg(doc.lineCount().value), QLineEdit::Normal,
        QString::number((doc.lineOf(edit->caretPosition()) + 1).value), &ok);
    if (!ok)
        return;
    // Counted again: a load that ended while the box was open has replaced the document.
    if (const std::optional<Line> line = lineFromText(text, doc.lineCount())) {
        const Position start = doc.lineStart(*line);
        edit->setSelection(start, start);
    }
}
