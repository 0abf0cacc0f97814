// The art view's figures, on a generated 1 MiB ANSI file dense with colour and cursor codes:
// ansi_first_screen_ms (open, with the art view shown, to the text and the first art screen
// painted; the whole picture is read before it is painted), ansi_edit_ms (a byte typed near the
// start to the art view repainted, the median of several), ansi_png_vs_ansilove_ratio (our PNG
// export of the whole picture against ansilove rendering the same file, timed side by side in this
// run), and for a 100 MiB file of random bytes the time to read it into the picture, the memory
// that took, and an edit in its middle. Goals: ansi_first_screen_ms <= 16, ansi_edit_ms <= 16.
#pragma once

#include <QString>

void runAnsiBench(const QString& dir);
// ansi_first_screen_ms alone, `turns` times over in an editor and a view made afresh each time:
// the first (memory fresh from the system) and the median.
void runAnsiFirstBench(const QString& dir, int turns);
