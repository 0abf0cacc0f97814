// What Select All with Copy, and Select All with Delete, cost in memory on a big document.
#pragma once

class QString;

// Loads `bigFile` into a window and prints, for Select All + Copy (with poller ticks after
// it) and for Select All + Delete (the poller probing the clipboard after it), the peak
// resident memory of the process during the step:
//   copy_all_peak_rss_mib, copy_all_peak_rss_over_file_ratio
//   delete_all_peak_rss_mib, delete_all_peak_rss_over_file_ratio
// with their goals, 1.2 x the file + 64 MiB for each, as ratios to the file
// (copy_all_peak_rss_goal_ratio, delete_all_peak_rss_goal_ratio): a copy holds no more than
// the document, and neither does a delete, whose clipboard snapshot and undo record share the
// document's buffers. The peak is the
// kernel's high-water mark (VmHWM), reset to the present resident size right before each
// step by writing "5" to /proc/self/clear_refs.
// Needs the QApplication that main creates (run it with QT_QPA_PLATFORM=offscreen).
void runClipboardBench(const QString& bigFile);

// Under X11 (the xcb platform): copies all of `bigFile` in a window, lets another program
// (xclip) read the text, and prints
//   paste_out_1g_max_gap_ms       the longest time the GUI thread did not answer meanwhile
//                                 (goal: at most 100 ms)
//   paste_out_1g_ms               the whole transfer
//   paste_out_1g_peak_rss_mib     the peak resident size over the size before it
//   paste_out_1g_text_at_once_ms  what making the whole text at once would cost (as handing
//                                 it over in one piece needs), for comparison
// Needs xclip and a QApplication on the xcb platform.
void runPasteOutBench(const QString& bigFile);
