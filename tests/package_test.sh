#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package makes it, its fields and file list are
# checked with dpkg-deb, the package as Debian's own checks see it (lintian, hardening-check,
# appstreamcli), its desktop entry, file types and icons are checked as a desktop reads them,
# and it is unpacked into a scratch root with dpkg -x, from where the installed program is
# started and closed under X by a user who may not write its folder.
# Usage: tests/package_test.sh VERSION
set -euo pipefail
version=$1
root=$(cd "$(dirname "$0")/.." && pwd)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

scratch=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

deb=$("$root/scripts/package" | tail -n 1)
[ -f "$deb" ] || { echo "scripts/package made no package"; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# --- The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
check Package scrivora "$(field Package)"
check Version "$version" "$(field Version)"
check Architecture "$(dpkg --print-architecture)" "$(field Architecture)"
check Section editors "$(field Section)"
check Priority optional "$(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long text"
depends=$(field Depends)
echo "Depends: $depends"
depends_on() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
for p in fonts-dejavu-core console-data libcups2; do
    depends_on "$p" || fail "Depends lacks $p"
done

# --- The file list: exactly these files, the program executable by all.
expected="./usr/bin/scrivora
./usr/share/applications/scrivora.desktop
./usr/share/doc/scrivora/changelog.gz
./usr/share/doc/scrivora/copyright
./usr/share/man/man1/scrivora.1.gz
./usr/share/metainfo/org.example.scrivora.metainfo.xml"
for s in 128 16 256 32 48 64; do
    expected+=$'\n'"./usr/share/icons/hicolor/${s}x${s}/apps/scrivora.png"
done
expected+="
./usr/share/icons/hicolor/scalable/apps/scrivora.svg
./usr/share/mime/packages/scrivora.xml"
listing=$(dpkg-deb -c "$deb")
check "file list" "$(sort <<<"$expected")" "$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/scrivora$' <<<"$listing" ||
    fail "the program is not root's and executable by all"

# --- Unpacked into a scratch root, as dpkg -i would place it.
sysroot="$scratch/root"
dpkg -x "$deb" "$sysroot"

# --- Debian's own checks. lintian, as for a package in the archive: no error and no warning.
# An override must say why beside it (a comment line right above it).
for t in lintian hardening-check appstreamcli desktop-file-validate; do
    command -v "$t" >/dev/null || fail "$t is needed (scripts/test installs it)"
done
lintian_status=0
lintian_out=$(lintian --fail-on error,warning --tag-display-limit 0 --show-overrides "$deb" 2>&1) ||
    lintian_status=$?
echo "lintian: ${lintian_out:-no tags}"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"
overrides="$sysroot/usr/share/lintian/overrides/scrivora"
if [ -f "$overrides" ]; then
    awk '/^#/ { reason = 1; next } /^[^[:space:]]/ && !reason { print; bad = 1 } { reason = 0 }
         END { exit bad }' "$overrides" || fail "a lintian override without its reason above it"
fi
# Built as every Debian package is: stack protector, full RELRO with BIND_NOW, PIE, fortified
# functions. Two of hardening-check's findings cannot hold for this program on Debian 12:
# - fortified functions show only as calls of glibc's checked variants (__memcpy_chk...), made
#   where the compiler knows the destination's size; this program copies into buffers sized at
#   run time only, so none is made (lintian says as much, at info level). That every file was
#   compiled with _FORTIFY_SOURCE is checked in the build's compile commands instead.
# - control-flow protection is marked on a program only when every object linked into it is
#   marked, and Debian 12's C start files (Scrt1.o, crti.o) are not.
hardening-check --nofortify --nocfprotection "$sysroot/usr/bin/scrivora" ||
    fail "hardening-check finds the program unhardened"
commands="$root/build-package/compile_commands.json"
[ "$(grep -c '"command"' "$commands")" -gt 0 ] &&
    [ "$(grep -c '"command"' "$commands")" = "$(grep -c -- '-D_FORTIFY_SOURCE=2' "$commands")" ] ||
    fail "some file of the package's build was compiled without _FORTIFY_SOURCE"
# What software centres read, as AppStream's validator sees it (no network: URLs are not
# fetched).
metainfo="$sysroot/usr/share/metainfo/org.example.scrivora.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" ||
    fail "appstreamcli rejects the metainfo"
check "metainfo's release" "$version" \
    "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)"
check "metainfo's desktop entry" scrivora.desktop \
    "$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo")"
# The changelog's latest entry is this version.
zcat "$sysroot/usr/share/doc/scrivora/changelog.gz" >"$scratch/changelog"
check "changelog's latest version" "$version" "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)"
# The manual page: formatted without a warning, naming the program, its argument, where the
# settings live and the exit status.
manual="$sysroot/usr/share/man/man1/scrivora.1.gz"
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                   man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page formats with warnings: $man_warnings"
manual_text=$(MANWIDTH=80 man -l "$manual" 2>/dev/null | col -b)
for section in NAME SYNOPSIS ARGUMENTS KEYS FILES "EXIT STATUS"; do
    grep -qx "$section" <<<"$manual_text" || fail "the manual page has no $section section"
done
for words in "scrivora - " "Scrivora.cfg" "XDG_CONFIG_HOME" "Ctrl+F" "Ins"; do
    grep -qF -- "$words" <<<"$manual_text" || fail "the manual page does not say '$words'"
done
# Every library the program is linked against comes from a package it depends on.
needed=$(objdump -p "$sysroot/usr/bin/scrivora" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || fail "no libraries found in the program"
for lib in $needed; do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }')
    owner=
    for candidate in "$path" "$(readlink -f "$path")"; do # as linked, and where a link leads
        [ -n "$owner" ] ||
            owner=$( (dpkg -S "$candidate" 2>/dev/null || true) | awk -F: 'NR == 1 { print $1 }')
    done
    if [ -z "$owner" ]; then
        fail "$lib: no package owns it"
    elif ! depends_on "$owner"; then
        fail "$lib comes from $owner, which Depends lacks"
    fi
done

share="$sysroot/usr/share"
check "copyright's first line" \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$(sed -n 1p "$share/doc/scrivora/copyright")"
grep -q '^License: Expat$' "$share/doc/scrivora/copyright" || fail "copyright names no licence"

desktop="$share/applications/scrivora.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
check Exec "scrivora %f" "$(sed -n 's/^Exec=//p' "$desktop")"
check Icon scrivora "$(sed -n 's/^Icon=//p' "$desktop")"
keywords=$(sed -n 's/^Keywords=//p' "$desktop" | tr ';' '\n')
for k in NFO DIZ ANSI; do
    grep -qi "$k" <<<"$keywords" || fail "Keywords lacks $k"
done
mimetypes=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
for t in text/plain text/x-nfo text/x-diz text/x-ansi; do
    grep -qx "$t" <<<"$mimetypes" || fail "MimeType lacks $t"
done

# The file types as a desktop sees them: the system's database with the package's added.
mime="$scratch/mime"
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/scrivora.xml" \
   "$mime/packages/"
update-mime-database "$mime" >"$scratch/mime.log" 2>&1 ||
    { cat "$scratch/mime.log"; fail "update-mime-database rejects the package's file types"; }
for t in $mimetypes; do
    [ -f "$mime/$t.xml" ] || fail "the desktop entry offers $t, which no file type defines"
done
# Each pattern's type: the one of highest weight, as a file manager picks it.
type_of() { awk -F: -v g="$1" '$3 == g && $1 > w { w = $1; t = $2 } END { print t }' "$mime/globs2"; }
check "*.diz" text/x-diz "$(type_of '*.diz')"
check "*.ans" text/x-ansi "$(type_of '*.ans')"
check "*.nfo" text/x-nfo "$(type_of '*.nfo')"
check "*.asc" text/plain "$(type_of '*.asc')"

# Icons: a PNG at each size its folder names (width and height from the PNG header), and the
# scalable one an SVG.
for s in 16 32 48 64 128 256; do
    png="$share/icons/hicolor/${s}x${s}/apps/scrivora.png"
    check "${s}x${s} icon" "$s $s" \
        "$(od -An -tu4 --endian=big -j16 -N8 "$png" | awk '{ print $1, $2 }')"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/scrivora.svg" || fail "the scalable icon is no SVG"

# --- The installed program, started and closed by a user who may not write its folder (the
# tests run as root, who may write anywhere: the program runs as "nobody" here). It ends
# cleanly, its settings land in the user's configuration folder, not beside the program, and
# come back on the next start.
if [ -n "${DISPLAY:-}" ] && command -v setpriv >/dev/null && command -v xdotool >/dev/null &&
    command -v wmctrl >/dev/null; then
    chmod 755 "$scratch"
    home="$scratch/home"
    mkdir -p "$home"
    chown 65534:65534 "$home"
    cfg="$home/.config/Scrivora/Scrivora.cfg"
    # Starts the installed program as the user, closes it through the window manager and
    # waits for it; fails when no window comes or the program does not end cleanly.
    run_installed() {
        setpriv --reuid=65534 --regid=65534 --clear-groups \
            env -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=xcb "$sysroot/usr/bin/scrivora" &
        pid=$!
        local window=
        for _ in $(seq 300); do
            window=$(xdotool search --onlyvisible --pid "$pid" --name '^Scrivora$' 2>/dev/null |
                head -n 1) || true
            [ -n "$window" ] && break
            sleep 0.1
        done
        if [ -z "$window" ]; then
            fail "the installed program showed no window"
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            pid=
            return
        fi
        sleep 0.3
        wmctrl -i -c "$window"
        local ended=
        for _ in $(seq 150); do
            kill -0 "$pid" 2>/dev/null || { ended=1; break; }
            sleep 0.1
        done
        if [ -z "$ended" ]; then
            fail "the installed program did not end when closed by its user"
            kill "$pid" 2>/dev/null || true
        fi
        local status=0
        wait "$pid" || status=$?
        pid=
        [ "$status" -eq 0 ] || fail "the installed program ended with status $status"
    }
    run_installed
    check "settings in the user's folder" 12 "$(stat -c %s "$cfg" 2>/dev/null || echo none)"
    [ ! -e "$sysroot/usr/bin/Scrivora.cfg" ] || fail "settings written beside the program"
    # A record of the user's own (left 100, top 80, 640 x 480, 14 pt, word wrap, twelfth byte
    # 0x5a) is read at the next start and written back unchanged at its close.
    printf '\x64\x00\x50\x00\x80\x02\xe0\x01\x0e\x00\x01\x5a' >"$cfg"
    chown 65534:65534 "$cfg"
    run_installed
    check "the user's settings after the next run" 640050008002e0010e00015a \
        "$(od -An -tx1 -v "$cfg" 2>/dev/null | tr -d ' \n')"
else
    echo "skipped: the installed program's run (needs DISPLAY, setpriv, xdotool and wmctrl)"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "package checks passed"
