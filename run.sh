#!/usr/bin/env bash
# Installs what is missing, builds, and opens the demo's window.
# Without a screen it runs the demo on a private virtual display for a few
# seconds instead, saves a picture of the window and prints where.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh

need_packages "the demo" $BUILD_PACKAGES x11-utils || exit 1
if ! build_preset default; then
  echo "run.sh: the build failed (see the compiler's messages above)" >&2
  exit 1
fi

if display_reachable; then
  build/quelvor # not exec'd: the connection display_reachable holds lasts until it ends
  exit
fi

echo "No display (\$DISPLAY is unset or does not answer): running the demo on a private virtual display."
need_packages "the virtual display" xvfb || exit 1
if ! build/harness/quelvor-snapshot --demo build/quelvor --seconds 3 --out build/quelvor-window.png; then
  echo "run.sh: could not run the demo on a virtual display" >&2
  exit 1
fi
echo "Saved a picture of the window after 3 seconds: build/quelvor-window.png"
