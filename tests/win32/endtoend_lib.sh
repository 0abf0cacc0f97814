# What the Windows program's end-to-end scripts share: their two arguments, a temporary folder
# removed at the end (the program stopped first if it still runs), a failure that ends the
# script, and the program started under Wine with a document, found on the X display and given
# the keyboard, and closed again.
# Sourced first thing: . endtoend_lib.sh SCRIVORA_EXE WINE_LOADER
# (DISPLAY, with a window manager, and WINEPREFIX set by the caller)
set -euo pipefail
exe=$1 wine=$2
dir=$(mktemp -d)
pid=
wid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# windows_name PATH: PATH as the program names it under Wine (the root is drive Z:).
windows_name() { printf 'Z:%s' "$1" | tr / '\\'; }

# start_scrivora DOCUMENT: Scrivora.exe copied into $dir (its settings file goes beside it)
# and started with DOCUMENT, one at a time (one that did not end is stopped); sets pid, and
# wid to its window, which gets the keyboard.
start_scrivora() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -e "$dir/Scrivora.exe" ] || cp "$exe" "$dir/Scrivora.exe"
    "$wine" "$dir/Scrivora.exe" "$(windows_name "$1")" >/dev/null 2>&1 &
    pid=$!
    # Polled: Wine makes and drops windows of its own meanwhile, which a waiting search trips on.
    wid=
    for _ in $(seq 600); do
        wid=$(xdotool search --onlyvisible --name '^Scrivora$' 2>/dev/null | head -1) || true
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window for $(basename "$1")"
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
}

# close_scrivora: Alt+F4, then up to 10 s for the program to end by itself; fails while it
# still runs (the clean-up stops it then).
close_scrivora() {
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && return 1
    pid=
}
