// The editor control's figures: painting, typing, jumping and wrapping on big documents.
#pragma once

class QString;

// Prints the editor's figures (milliseconds) for `linesFile` (many short CR LF lines, e.g.
// the 1 GiB file of 80-byte lines) and `longLineFile` (one single line, e.g. 100 MiB):
// first_paint_ms, keystroke_ms, ctrl_end_ms, go_to_line_ms, wrap_on_ms, then
// long_line_first_paint_ms, long_line_ctrl_end_ms and long_line_keystroke_ms (typing at the line's
// end) with wrap off and the same as long_line_wrap_* with wrap on; then, on the same line loaded
// with wrap off, long_line_1g_wrap_ctrl_end_ms (Ctrl+End right after wrap is turned on),
// long_line_1g_wrap_resize_ms (a narrower window and the first key after it) and
// long_line_1g_wrap_zoom_ms (Ctrl+= or Ctrl+-, the slower). Goal for each: at most 16 ms,
// whatever the size. Then, without a goal, long_line_1g_wrap_settle_ms: how long the rows
// first shown far into that line stay provisional (the idle walk that makes them exact) and
// long_line_1g_wrap_provisional, 1 when they were.
// Needs the QApplication that main creates (run it with QT_QPA_PLATFORM=offscreen).
void runEditorBench(const QString& linesFile, const QString& longLineFile);
