#!/usr/bin/env bash
# The Windows program's editor as a user meets it, under Wine on the X display: keys typed
# with xdotool into the real window edit the document (moves, typing, Enter, Backspace and
# Delete, a selection typed over, overwrite mode, Alt with the numeric pad, undo), and Ctrl+S
# writes its bytes, compared byte for byte.
# Usage: editor_endtoend.sh SCRIVORA_EXE WINE_LOADER (DISPLAY and WINEPREFIX set by the caller)
. "$(dirname "$0")/endtoend_lib.sh" "$@"

printf 'first line\r\nsecond\r\n' >"$dir/doc.txt"
start_scrivora "$dir/doc.txt"
sleep 0.5

keys() { xdotool key --clearmodifiers --delay 30 "$@"; }
typed() { xdotool type --clearmodifiers --delay 30 "$1"; }
# A word after the first line; a line break of the document's own kind after it.
keys End
typed ' one'
keys Return
# The word of the next line selected and typed over; a byte by its number after it (Alt held,
# 2 1 9 on the pad with Num Lock off: the pad's grey keys).
keys Down Home shift+End
typed 'TWO'
xdotool keydown alt key --delay 30 KP_Down KP_End KP_Prior keyup alt
# Overwrite mode: two bytes typed over.
keys Home Insert
typed 'ab'
keys Insert
# Backspace takes the last line break whole; a typing run taken back by Ctrl+Z; Delete.
keys ctrl+End BackSpace Home End
typed 'zz'
keys ctrl+z ctrl+Home Delete
sleep 0.3
keys ctrl+s
printf 'irst line one\r\n\r\nabO\xdb' >"$dir/expected"
for _ in $(seq 100); do cmp -s "$dir/expected" "$dir/doc.txt" && break; sleep 0.1; done
cmp -s "$dir/expected" "$dir/doc.txt" || {
    od -c "$dir/expected"
    od -c "$dir/doc.txt"
    fail "the saved file differs"
}
close_scrivora || true
echo "1 passed, 0 failed"
