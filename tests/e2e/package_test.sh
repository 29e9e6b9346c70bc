#!/usr/bin/env bash
# The Debian package as a player gets it.
#
#   package_test.sh BUILD_DIR build     makes the .deb with cpack, unpacks it into a temporary
#                                       root and plays the unpacked game headless on the data
#                                       it carries, from a directory with no data in it
#   package_test.sh BUILD_DIR validate  runs desktop-file-validate and appstreamcli validate on
#                                       the unpacked desktop entry and metainfo (exit 77, a
#                                       skip, when the validators are not installed)
set -euo pipefail
build=$(cd "$1" && pwd)
mode=$2
fail() { echo "package test: $*" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

if [ "$mode" = build ]; then
    rm -f "$build"/package/plombira_*.deb
    (cd "$build" && cpack -G DEB >"$root/cpack.log" 2>&1) || { cat "$root/cpack.log" >&2; fail "cpack failed"; }
fi
deb=$(ls "$build"/package/plombira_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no plombira_*_amd64.deb in $build/package"
dpkg-deb -x "$deb" "$root/unpacked"
u="$root/unpacked/usr"

if [ "$mode" = validate ]; then
    missing=""
    command -v desktop-file-validate >/dev/null || missing="$missing desktop-file-validate (desktop-file-utils)"
    command -v appstreamcli >/dev/null || missing="$missing appstreamcli (appstream)"
    if [ -n "$missing" ]; then
        echo "SKIPPED: not installed:$missing; scripts/deps.sh installs them for ./test" >&2
        exit 77
    fi
    desktop-file-validate "$u/share/applications/org.plombira.Plombira.desktop" ||
        fail "desktop-file-validate rejects the desktop entry"
    appstreamcli validate --no-net "$u/share/metainfo/org.plombira.Plombira.metainfo.xml" ||
        fail "appstreamcli rejects the metainfo"
    exit 0
fi

# The control fields: the libraries it links, and a soundfont so the music plays.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libfluidsynth libpng; do
    case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
case "$(dpkg-deb -f "$deb" Recommends)" in *soundfont*) ;; *) fail "no soundfont recommended" ;; esac
case "$(basename "$deb")" in plombira_*_amd64.deb) ;; *) fail "unexpected name $deb" ;; esac

for f in bin/plombira bin/plombira-tool share/applications/org.plombira.Plombira.desktop \
         share/metainfo/org.plombira.Plombira.metainfo.xml share/man/man6/plombira.6 \
         share/plombira/data/DATA/TEXT.SPR share/doc/plombira/README.md; do
    [ -e "$u/$f" ] || fail "the package lacks usr/$f"
done
for size in 16 32 48 64 128 256; do
    [ -s "$u/share/icons/hicolor/${size}x${size}/apps/plombira.png" ] || fail "no ${size}px icon"
done
[ ! -e "$u/share/plombira/data/.plombira-build" ] || fail "the build's hash file is packaged"

# Played from an empty directory with no PLOMBIRA_DATA: the game must find the data beside
# itself, start a run from the title and play the first stage.
mkdir "$root/elsewhere"
cd "$root/elsewhere"
env -u PLOMBIRA_DATA "$u/bin/plombira" --headless --passes 300 --config-dir "$root/config" \
    --screenshot "$root/shot.png" --state-json "$root/state.json" 2>"$root/stderr" ||
    { cat "$root/stderr" >&2; fail "the unpacked game did not exit 0"; }
if grep -q "no game data" "$root/stderr"; then cat "$root/stderr" >&2; fail "the data was not found"; fi
grep -q '"currentProject":"STAGE02.PRJ"' "$root/state.json" || fail "the first stage was not played"
[ "$(head -c 8 "$root/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "no PNG screenshot"
[ "$(stat -c %s "$root/shot.png")" -gt 4000 ] || fail "the screenshot is (nearly) empty"
grep -q '^key.jump = CONTROL$' "$root/config/plombira.ini" || fail "no options file written"
echo "package test: $(basename "$deb") unpacked and played"
