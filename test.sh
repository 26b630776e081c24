#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (on a private virtual
# display when there is no screen). Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. tools/deps.sh

need_packages "the tests" $BUILD_PACKAGES $TEST_PACKAGES || exit 1
if ! build_project -DQUELVOR_TESTS=ON; then
  echo "test.sh: the build failed (see the compiler's messages above)" >&2
  exit 1
fi

cd build || exit 1
ctest_command=(ctest --output-on-failure --timeout 600 -j 2 "$@")
if display_reachable; then
  "${ctest_command[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest_command[@]}"
fi
status=$?
[ $status -eq 0 ] || echo "test.sh: tests failed (status $status)" >&2
exit $status
