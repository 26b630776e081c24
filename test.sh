#!/usr/bin/env bash
# Installs what is missing, builds, and runs the test suite (on a private
# virtual display when there is no screen). Exits non-zero on any failure.
# Arguments go to ctest; without any, everything but the soak runs.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh
trap steps_done EXIT

step "packages for the build and the tests"
need_packages "the tests" $BUILD_PACKAGES $TEST_PACKAGES || exit 1
step "build, g++"
if ! build_preset default; then
  echo "test.sh: the build failed (see the compiler's messages above)" >&2
  exit 1
fi

# The two-minute soak, the Windows build under wine and the web page in a
# browser are left to ./check.sh; name them (./test.sh -L soak) to run them
# here. The committed page's own browser tests (-L committed-page) run only
# when named: check.sh proves it the same file as the page it tests.
if [ $# -eq 0 ]; then set -- -LE 'soak|wine|web|committed-page'; fi
cd build || exit 1
step "suite, g++"
with_display ctest --output-on-failure --no-tests=error --timeout 600 -j 2 "$@"
status=$?
if [ $status -ne 0 ]; then
  repeat_failures .
  echo "test.sh: tests failed (status $status)" >&2
fi
exit $status
