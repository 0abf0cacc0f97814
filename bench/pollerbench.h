// The clipboard poller's figures with a large text on the clipboard.
#pragma once

// Puts `megabytes` million characters of text on the clipboard (in process, as after a copy
// from another window of this program) and prints, in microseconds:
//   poller_first_tick_us     the tick that finds the text (Paste still off): its paste into
//                            the probe is a shared copy, so it costs no more than for a word
//   poller_tick_us           an average tick once Paste is on: it reads nothing
//   poller_delete_ms         Delete of one word with that text to give back (milliseconds)
// Goal: both ticks at most 1000 us (a tick must never be felt while typing), whatever the
// size. Needs the QApplication that main creates (run with QT_QPA_PLATFORM=offscreen).
void runPollerBench(int megabytes);
