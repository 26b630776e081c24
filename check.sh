#!/usr/bin/env bash
# The deeper checks that CI runs after ./test.sh:
#   - clang-format, cppcheck and clang-tidy over all the code, clean;
#   - the suite built with clang++ (warnings as errors);
#   - the suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   - the fault trials: faults planted one at a time, each caught by a sweep;
#   - the two-minute soak of the real demo (on the g++ build of ./test.sh);
#   - the Windows build (./build-windows.sh), run under wine;
#   - the benchmark, built and run once (figures only; nothing is asserted).
# Installs what is missing; stops at the first failure with a non-zero status.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. tools/deps.sh

need_packages "the checks" $BUILD_PACKAGES $TEST_PACKAGES clang clang-tidy clang-format cppcheck \
  libclang-rt-14-dev libbenchmark-dev wine64 || exit 1

step() { printf '\n== %s\n' "$*"; }
fail() { echo "check.sh: $*" >&2; exit 1; }
# A failed ctest run in the build folder given: its assertions repeated last.
fail_tests() { repeat_failures "$1"; shift; fail "$@"; }
jobs=$(nproc 2>/dev/null || echo 2)
sources=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tools tests bench explore -name '*.cpp' -o -name '*.h')

step "clang-format: no changes wanted"
# shellcheck disable=SC2086
clang-format --dry-run --Werror $sources || fail "clang-format would change the files above (run clang-format -i)"

step "cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++17 --library=googletest --library=opengl \
  --library=posix --error-exitcode=1 --inline-suppr --quiet --suppressions-list=.cppcheck-suppressions \
  -I src -I tools -I tests -I explore src tools tests bench explore || fail "cppcheck found the problems above"

step "clang++ build, warnings as errors"
CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DQUELVOR_WERROR=ON -DQUELVOR_TESTS=ON \
  -DQUELVOR_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null && cmake --build build-clang -j "$jobs" ||
  fail "the clang++ build failed"

step "clang-tidy"
run-clang-tidy -p build-clang -j "$jobs" -quiet "$PWD/(src|tools|tests|bench|explore)/" >build-clang/clang-tidy.log 2>&1 ||
  { grep -E 'warning:|error:' build-clang/clang-tidy.log | sort -u; fail "clang-tidy found the problems above"; }

step "suite, clang++ build"
(cd build-clang && with_display ctest --output-on-failure --timeout 600 -j 2 -LE 'soak|wine') ||
  fail_tests build-clang "the suite failed in the clang++ build"

step "suite, AddressSanitizer + UndefinedBehaviorSanitizer"
CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVOR_SANITIZE=ON -DQUELVOR_WERROR=ON \
  -DQUELVOR_TESTS=ON >/dev/null && cmake --build build-asan -j "$jobs" || fail "the sanitizer build failed"
# Mesa's driver is preloaded so that it is still mapped when the leak check
# runs at exit; its own leaks are then named, and suppressed (tests/lsan.supp).
dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
(cd build-asan &&
  LD_PRELOAD="$dri" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  with_display ctest --output-on-failure --timeout 900 -j 2 -LE 'soak|wine') ||
  fail_tests build-asan "the suite failed under the sanitizers"

step "fault trials: every planted fault caught by a sweep"
tools/fault-trials.sh || fail "a planted fault was not caught (see above)"

step "soak: two minutes of the real demo"
build_project -DQUELVOR_TESTS=ON >/dev/null || fail "the build failed"
(cd build && with_display ctest --verbose -L soak) || fail_tests build "the soak failed"

step "Windows: the cross-built quelvor.exe under wine"
./build-windows.sh || fail "the Windows build failed"
(cd build && QUELVOR_WINDOWS_EXE="$PWD/../build-windows/quelvor.exe" ctest --verbose -L wine) ||
  fail_tests build "the Windows build did not pass under wine"

step "benchmark"
ROUNDS=${ROUNDS:-3} RUN_SECONDS=${RUN_SECONDS:-5} FRAME_MIN_TIME=${FRAME_MIN_TIME:-0.2} ./bench.sh ||
  fail "the benchmark did not run"

step "all checks passed"
