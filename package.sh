#!/usr/bin/env bash
# Builds the Debian package build-package/quelvor_<version>_amd64.deb with
# CPack: the three programs, a man page each, the explorer's menu entry and
# icon, and the web page. Built with Debian's hardening flags
# (dpkg-buildflags); its Depends line is worked out by dpkg-shlibdeps.
# Installs what is missing; prints the package's path as its last line.
#
# Then: sudo apt install ./build-package/quelvor_*.deb
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh

fail() { echo "package.sh: $*" >&2; exit 1; }

# dpkg-dev: dpkg-shlibdeps and dpkg-buildflags; xvfb: the icon is drawn on
# a private X server when there is no screen.
need_packages "the package" $BUILD_PACKAGES dpkg-dev help2man file xvfb xauth ||
  fail "could not install what building the package needs"

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# A fresh configuration each time, so that the flags above are the ones used.
rm -rf build-package
build_preset package || fail "the build failed (see the messages above)"
(cd build-package && cpack -G DEB >cpack.log 2>&1) || { cat build-package/cpack.log >&2; fail "CPack failed"; }
deb=$(ls build-package/quelvor_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "CPack made no .deb (see build-package/cpack.log)"
echo "$deb"
