#!/usr/bin/env bash
# The Windows program's clipboard and printing as other programs meet them, under Wine on the
# X display: a copy in Scrivora.exe read from outside with xclip (Wine hands the Windows
# clipboard over to X11), a print job reaching CUPS's default printer titled with the
# document's path, and a long print cancelled in its progress window that leaves nothing.
# Usage: shell_endtoend.sh SCRIVORA_EXE WINE_LOADER (DISPLAY and WINEPREFIX set by the caller)
. "$(dirname "$0")/endtoend_lib.sh" "$@"
passed=0

# Glyphs of every kind, and the line breaks of three systems.
printf '\001 caf\202 \315\315 \260\261\262\tA\r\nb\nc\rd' >"$dir/doc file.nfo"
document_name=$(windows_name "$dir/doc file.nfo")
start_scrivora "$dir/doc file.nfo"
sleep 0.5

# Select All and Copy: another program reads the glyphs as UTF-8 text, each line break one LF.
xdotool key --clearmodifiers ctrl+a
xdotool key --clearmodifiers ctrl+c
expected=$(printf '\342\230\272 caf\303\251 \342\225\220\342\225\220 \342\226\221\342\226\222\342\226\223\tA\nb\nc\nd' | od -An -tx1)
got=
for _ in $(seq 50); do
    got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | od -An -tx1) || true
    [ "$got" = "$expected" ] && break
    sleep 0.2
done
[ "$got" = "$expected" ] || fail "the clipboard's text from outside:$got, expected:$expected"
passed=$((passed + 1))

# Print: a job completed on the default CUPS printer (the PDF printer scripts/test sets up),
# titled with the document's path as Windows names it; cups-pdf keeps the title in its PDF.
pdfs=${SCRIVORA_PDF_DIR:-$HOME/PDF}
if LC_ALL=C lpstat -r 2>/dev/null | grep -q 'scheduler is running' && lpstat -d >/dev/null 2>&1 &&
    [ "$(LC_ALL=C lpstat -d | sed 's/.*: //')" = PDF ]; then
    jobs_before=$(lpstat -W completed -o | awk '{print $1}' | sort)
    mkdir -p "$pdfs"
    touch "$dir/before-print"
    xdotool key --clearmodifiers ctrl+p
    title=
    for _ in $(seq 600); do
        for pdf in $(find "$pdfs" -name '*.pdf' -newer "$dir/before-print" 2>/dev/null); do
            t=$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Title:[[:space:]]*//p') || true
            [ "$t" = "$document_name" ] && title=$t
        done
        [ -n "$title" ] && break
        sleep 0.1
    done
    new_jobs=$(comm -13 <(echo "$jobs_before") <(lpstat -W completed -o | awk '{print $1}' | sort))
    [ -n "$new_jobs" ] || fail "no print job completed in CUPS"
    [ -n "$title" ] || fail "no printed PDF titled '$document_name'"
    passed=$((passed + 1))
    printing=yes
else
    echo "SKIP: no CUPS scheduler with the PDF printer as the default"
fi

close_scrivora || true

# Cancel: a long print shows its progress window; Esc there withdraws the job, so no page of
# it comes out of the printer, and the program goes on.
if [ -n "${printing:-}" ]; then
    seq -f 'line %06g of a long listing' 100000 | sed 's/$/\r/' >"$dir/long listing.txt"
    long_name=$(windows_name "$dir/long listing.txt")
    start_scrivora "$dir/long listing.txt"
    sleep 0.5
    touch "$dir/before-long-print"
    xdotool key --clearmodifiers ctrl+p
    progress=
    for _ in $(seq 300); do
        progress=$(xdotool search --onlyvisible --name '^Scrivora$' 2>/dev/null | grep -vx "$wid" |
            head -1) || true
        [ -n "$progress" ] && break
        sleep 0.1
    done
    [ -n "$progress" ] || fail "no progress window while printing"
    xdotool windowactivate --sync "$progress" 2>/dev/null || true
    xdotool key --clearmodifiers Escape
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name '^Scrivora$' 2>/dev/null | grep -qx "$progress" || break
        sleep 0.1
    done
    ! xdotool search --onlyvisible --name '^Scrivora$' 2>/dev/null | grep -qx "$progress" ||
        fail "the progress window stayed after Esc"
    kill -0 "$pid" 2>/dev/null || fail "the program ended with the cancelled print"
    sleep 3 # what CUPS would have made of a job by now
    for pdf in $(find "$pdfs" -name '*.pdf' -newer "$dir/before-long-print" 2>/dev/null); do
        t=$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Title:[[:space:]]*//p') || true
        [ "$t" != "$long_name" ] || fail "the cancelled job was printed: $pdf"
    done
    passed=$((passed + 1))
    close_scrivora || true
fi
echo "$passed passed, 0 failed"
