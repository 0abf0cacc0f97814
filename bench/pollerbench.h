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

// Under X11 (the xcb platform), with `megabytes` million bytes of text owned by another
// program (xclip), prints for a new window's first poller tick:
//   poller_foreign_first_tick_ms        its time on the GUI thread (goal: at most 16 ms)
//   poller_foreign_first_tick_rss_mib   what it added to the resident size (goal: at most 16)
//   poller_foreign_ticks_to_paste       the ticks until Paste was on (the answer comes later)
// and, with that program stopped (SIGSTOP: it holds the clipboard and never answers),
//   poller_hung_owner_tick_max_ms       the longest of 8 ticks asking it, and of a Delete
// Needs xclip and a QApplication on the xcb platform.
void runForeignPollerBench(int megabytes);
