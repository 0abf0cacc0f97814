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
