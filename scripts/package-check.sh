#!/usr/bin/env bash
# The Debian package checked as a user meets it: built by ./package.sh,
# clean under lintian, installed with apt-get, its programs run from
# /usr/bin (a frame judged by the model, the demo's window on a private X
# server), its man page and menu entry found, then purged without a trace.
# Needs root, or sudo, to install and purge; uses the tools of the default
# build (./test.sh builds them). Run from the project's root by check.sh.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
. scripts/common.sh

fail() { echo "package-check: $*" >&2; exit 1; }
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

need_packages "the package checks" lintian desktop-file-utils man-db xvfb xauth || exit 1
build_preset default >/dev/null || fail "the default build (its model and snapshot tools) failed"
model_check=$PWD/build/tests/quelvor-model-check
snapshot=$PWD/build/harness/quelvor-snapshot

deb=$(./package.sh | tail -n 1)
[ -f "$deb" ] || fail "./package.sh made no package"
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --field "$deb" Depends | sed 's/^/Depends: /'

echo "lintian:"
lintian --fail-on error,warning --pedantic "$deb" || fail "lintian found errors or warnings (above)"

apt install -y -qq "./$deb" >/dev/null || fail "apt-get could not install $deb"
files=$(dpkg-query -L quelvor) || fail "dpkg does not know the package after installing it"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# quelvor-frames draws on a private X server of its own when there is no screen.
/usr/bin/quelvor-frames --angle 30 --out "$work/frame.png" >/dev/null ||
  fail "the installed quelvor-frames could not write a frame"
"$model_check" --size 400x400 --angle 30 "$work/frame.png" ||
  fail "the installed quelvor-frames drew a frame the model does not predict"
"$snapshot" --demo /usr/bin/quelvor --seconds 1 --out "$work/window.png" >/dev/null ||
  fail "the installed quelvor did not keep its window open for a second"
page=$(man -w quelvor-frames) || fail "man does not find the page of quelvor-frames"
[ "$page" = /usr/share/man/man1/quelvor-frames.1.gz ] || fail "man found quelvor-frames's page at $page"
# A model split the wrong way: six faces to turn, exit status 1, and the
# fixed file clean.
/usr/bin/quelvor-winding docs/models/cube-split-wrong.obj --fix "$work/fixed.obj" >"$work/winding.txt"
[ $? -eq 1 ] && grep -q '12 faces, 1 part (closed), 6 faces to turn' "$work/winding.txt" ||
  fail "the installed quelvor-winding did not find the six faces to turn: $(cat "$work/winding.txt")"
/usr/bin/quelvor-winding "$work/fixed.obj" >/dev/null || fail "the installed quelvor-winding's fix left faces to turn"
[ "$(man -w quelvor-winding)" = /usr/share/man/man1/quelvor-winding.1.gz ] ||
  fail "man does not find the page of quelvor-winding"
# (The help read whole first: grep -q stops reading at its match, and a
# help longer than a pipe's first write then dies of SIGPIPE under pipefail.)
explore_help=$(/usr/bin/quelvor-explore --help) && grep -q /usr/share/quelvor/quelvor.html <<<"$explore_help" ||
  fail "quelvor-explore --help does not name the installed web page"
[ -s /usr/share/quelvor/quelvor.html ] || fail "the web page is not installed"
desktop-file-validate /usr/share/applications/quelvor-explore.desktop ||
  fail "desktop-file-validate refused the menu entry"

apt purge -y -qq quelvor >/dev/null || fail "apt-get could not purge the package"
if dpkg-query -W -f='${Status}' quelvor 2>/dev/null | grep -q installed; then
  fail "dpkg still lists the package as installed after the purge"
fi
left=""
while IFS= read -r f; do
  # Folders such as /usr/bin are shared with other packages; the package's
  # own folders must go with it.
  if [ -e "$f" ] && { [ ! -d "$f" ] || [ "$f" = /usr/share/quelvor ] || [ "$f" = /usr/share/doc/quelvor ]; }; then
    left="$left $f"
  fi
done <<<"$files"
[ -z "$left" ] || fail "left behind after the purge:$left"
echo "package-check: built, lintian-clean, installed, run, found by man and the menu, purged without a trace"
