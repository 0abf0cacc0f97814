# Shared by the scripts in this folder: installing Debian packages only when missing.

# as_root CMD...: runs CMD as root, through sudo when we are not root already.
as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PKG...: installs the packages that are not installed yet; when all are
# there, the package manager is not touched at all.
ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Beside the build tools: zlib for reading the console font, libcups for sending print jobs,
# and what the program reads at run time (the DOS face from console-data, DejaVu Sans Mono as
# the outline fallback).
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev
                zlib1g-dev libcups2-dev libfontconfig-dev pkg-config libxcb1-dev
                fonts-dejavu-core console-data)

# The Windows program: Debian's MinGW-w64 cross compilers and zlib for them, and Wine to run
# its tests.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
                  wine wine64)

# windows_configure ARCH DIR [cmake args...]: a static release build of the Windows program
# for ARCH (x86_64 or i686) in DIR.
windows_configure() {
    local arch=$1 dir=$2
    shift 2
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW.cmake" -DSCRIVORA_MINGW_ARCH="$arch" \
          "${launcher[@]}" "$@" >/dev/null
}

# The 64-bit loader by its own name: where Wine's 32-bit part is installed but the kernel runs
# no 32-bit programs, the plain "wine" picks the 32-bit loader and fails.
WINE64=/usr/lib/wine/wine64

# wine_prefix DIR: one Wine prefix for every Windows program of a run, made once (wineboot
# takes about half a minute) and kept in DIR; no Mono or Gecko installer is offered.
wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$WINE64" wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
}

# CUPS with the PDF printer as the default destination, for the printing tests of both
# programs. A cupsd already running (scripts/test's, when it calls scripts/test-windows) is
# used as it is; otherwise start_cups starts one and stop_cups stops it.
# (lpstat -r succeeds either way; it says whether the scheduler runs.)
cupsd_pid=
cups_running() { LC_ALL=C lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }
start_cups() {
    if ! cups_running; then
        # In the foreground (-f), so the process started here is cupsd itself (or sudo, which
        # passes the signal on) and is stopped by its id.
        if [ "$(id -u)" = 0 ]; then cupsd -f >/dev/null 2>&1 & else sudo cupsd -f >/dev/null 2>&1 & fi
        cupsd_pid=$!
        for _ in $(seq 100); do cups_running && break; sleep 0.1; done
        cups_running || { echo "cupsd did not start"; return 1; }
    fi
    if ! lpstat -p PDF >/dev/null 2>&1; then
        as_root lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    fi
    as_root lpadmin -d PDF
    # Rendered through Cairo so the printed text stays extractable (pdftotext) in the PDF.
    as_root lpadmin -p PDF -o pdftops-renderer-default=pdftocairo
}
stop_cups() {
    if [ -n "$cupsd_pid" ]; then
        as_root kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
        cupsd_pid=
    fi
}
