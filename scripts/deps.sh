# Sourced by ./play and ./test: installs the Debian packages the build needs, once.
PLOMBIRA_PACKAGES="cmake ninja-build g++ pkg-config clang-format libsdl2-dev libfluidsynth-dev timgm6mb-soundfont libpng-dev libsndfile1-dev zlib1g-dev libzstd-dev libtinyxml2-dev libgtest-dev libgmock-dev libbenchmark-dev"
# Only ./test needs these: cpack reads the package's dependencies with dpkg-shlibdeps (dpkg-dev,
# file), and the package test runs the desktop entry and metainfo validators.
PLOMBIRA_TEST_PACKAGES="dpkg-dev file desktop-file-utils appstream"
# The web build (./play --web, and ./test's web step): emscripten, and the JavaScript parser its
# optimiser loads (node-acorn).
PLOMBIRA_WEB_PACKAGES="emscripten node-acorn"
# The web test plays the page in a real browser; without one it is skipped, so a machine that
# cannot install it still runs everything else.
PLOMBIRA_BROWSER_PACKAGES="chromium"

# Extra package names given as arguments are installed along with the build's own.
plombira_install_deps() {
    local missing=()
    local p
    for p in $PLOMBIRA_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || {
            echo "Missing packages and no sudo: as root, run apt-get install ${missing[*]}" >&2
            return 1
        }
        sudo="sudo"
    fi
    $sudo apt-get update -qq || return 1
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# Parallel build jobs: every core, but at least one (PLOMBIRA_JOBS overrides).
plombira_jobs() {
    if [ -n "${PLOMBIRA_JOBS:-}" ]; then
        echo "$PLOMBIRA_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}
