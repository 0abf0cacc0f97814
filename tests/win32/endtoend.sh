#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine on the X display: started with a file's
# name, it saves the file with Ctrl+S byte for byte and closes on Alt+F4 without a question,
# leaving its settings file beside it.
# Usage: endtoend.sh SCRIVORA_EXE WINE_LOADER (DISPLAY and WINEPREFIX set by the caller)
. "$(dirname "$0")/endtoend_lib.sh" "$@"

# Every byte value, and the line breaks of three systems.
for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$dir/expected"
printf 'a\r\nb\nc\rd' >>"$dir/expected"
cp "$dir/expected" "$dir/doc file.nfo"
start_scrivora "$dir/doc file.nfo"

# Changed behind the program's back; Ctrl+S writes the document's bytes back.
printf 'changed outside' >"$dir/doc file.nfo"
sleep 0.5
xdotool key --clearmodifiers ctrl+s
for _ in $(seq 100); do cmp -s "$dir/expected" "$dir/doc file.nfo" && break; sleep 0.1; done
cmp "$dir/expected" "$dir/doc file.nfo" || fail "the saved file differs"
[ "$(ls "$dir" | sort | tr '\n' ' ')" = "Scrivora.exe doc file.nfo expected " ] ||
    fail "files left beside the document: $(ls "$dir")"

# Closing asks nothing: the program ends by itself.
close_scrivora || fail "the program did not end on Alt+F4"
# The window's place was written beside the program as it closed: one 12-byte record.
[ "$(stat -c %s "$dir/Scrivora.cfg" 2>/dev/null)" = 12 ] || fail "no settings file after Exit"
echo "1 passed, 0 failed"
