// Go to line: asks for a line number and puts the caret at the start of that line.
#pragma once

#include "editorcore.h"

#include <windows.h>

// Asks in the input box "Go to Line" for a line number, counted from 1 ("Line number (1 to
// N)", the caret's line offered); the caret goes to the start of that line. A number below 1
// goes to the first line, past the last to the last; text that is not a number, or Cancel,
// changes nothing.
void goToLine(HWND parent, EditorCore& core);
