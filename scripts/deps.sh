# Sourced by ./play and ./test: installs the Debian packages the build needs, once.
PLOMBIRA_PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libfluidsynth-dev timgm6mb-soundfont libpng-dev libgtest-dev libgmock-dev libbenchmark-dev"

plombira_install_deps() {
    local missing=()
    local p
    for p in $PLOMBIRA_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
