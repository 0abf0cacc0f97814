// What the window does while nobody touches it, with a big document shown.
#pragma once

class QString;

// Shows the window with a 2 KB document and then with the one in `bigFile`, the caret in
// the middle, and prints for each, in milliseconds (median of many):
//   idle_blink_ms_2k / _1g   one blink of the caret: its timer's tick and the repaint of the
//                            caret's cell it asks for
//   idle_poll_ms_2k / _1g    one tick of the clipboard poller, the clipboard empty
//   idle_tick_ms_2k / _1g    the two together
// and idle_cpu_percent_2k / _1g, the GUI thread's time while the event loop runs alone for
// a few seconds. Goal: the 1g figures no higher than the 2k ones (nothing the window does
// when idle grows with the document). "1g" is the run's size, 1 GiB by default.
// Needs the QApplication that main creates (run it with QT_QPA_PLATFORM=offscreen).
void runIdleBench(const QString& bigFile);
