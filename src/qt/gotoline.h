// Go to line: asks for a line number and puts the caret at the start of that line.
#pragma once

#include "document.h"

#include <optional>

class DosTextEdit;
class QString;
class QWidget;

// Asks for a line number, counted from 1, in an input box; the caret goes to the start of
// that line, scrolled into view. A number below 1 goes to the first line, one past the last
// line to the last; text that is not a number, or Cancel, changes nothing.
void goToLine(QWidget* parent, DosTextEdit* edit);

// The line, counted from 0, that `text` names in a document of `lines` lines; nothing when
// `text` is not a whole number.
std::optional<Line> lineFromText(const QString& text, Line lines);
