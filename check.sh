#!/usr/bin/env bash
# The deeper checks that CI runs after ./test.sh:
#   - clang-format, cppcheck and clang-tidy over all the code, clean;
#   - the portable part built alone, without OpenGL, GLUT or X11;
#   - everything built with clang++, AddressSanitizer and
#     UndefinedBehaviorSanitizer, warnings as errors (and clang-tidy's
#     compile commands), and the suite run in it, its sweeps at every 16th
#     frame: every path under the sanitizers, while ./test.sh judges every
#     frame;
#   - quelvor-winding of that build over every sample model and test model,
#     and over the file it fixes from each;
#   - the fault trials: faults planted one at a time, each caught by a sweep;
#   - the two-minute soak of the real demo (on the g++ build of ./test.sh);
#   - the OBJ reader and the winding fix (from the sample and test models,
#     with a dictionary of OBJ's words and of boundary numbers), the glTF
#     reader and the STL reader fuzzed for half a minute between them
#     (libFuzzer), beside the next two steps;
#   - the Windows build (./build-windows.sh), run under wine;
#   - the Debian package (./package.sh): lintian, then installed, run and
#     purged with apt-get (scripts/package-check.sh);
#   - the web page (./build-web.sh), the same file as docs/quelvor.html, in
#     chromium, firefox and WebKit;
#   - the benchmark, built and run once, briefly (figures only; nothing is
#     asserted).
# Each step's wall time is printed as it ends, and a table of them all at
# the end. Installs what is missing; stops at the first failure with a
# non-zero status.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh
trap steps_done EXIT

fail() { echo "check.sh: $*" >&2; exit 1; }
# A failed ctest run in the build folder given: its assertions repeated last.
fail_tests() { repeat_failures "$1"; shift; fail "$@"; }
jobs=$(nproc 2>/dev/null || echo 2)
sources=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src common fixed shader image display tools harness tests bench explore winding -name '*.cpp' -o -name '*.h')

step "packages for the checks"
need_packages "the checks" $BUILD_PACKAGES $TEST_PACKAGES clang clang-tidy clang-format cppcheck \
  libclang-rt-14-dev libbenchmark-dev wine64 || exit 1

step "clang-format: no changes wanted"
# shellcheck disable=SC2086
clang-format --dry-run --Werror $sources || fail "clang-format would change the files above (run clang-format -i)"

step "cppcheck"
cppcheck --enable=warning,style,performance,portability --std=c++17 --library=googletest --library=opengl \
  --library=posix --error-exitcode=1 --inline-suppr --quiet --suppressions-list=.cppcheck-suppressions \
  -I src -I common/mesh -I common/scene -I common/frame -I common/layers -I common/words -I fixed -I shader -I image \
  -I display -I tools -I harness -I tests -I explore -I winding \
  src common fixed shader image display tools harness tests bench explore winding || fail "cppcheck found the problems above"

step "the portable part alone: no OpenGL, GLUT or X11"
build_preset portable >/dev/null || fail "the portable part did not build on its own"
if grep -q -E '^(OPENGL|GLUT|X11)_[A-Za-z_]*:' build-portable/CMakeCache.txt; then
  fail "the portable build looked for OpenGL, GLUT or X11"
fi
(cd build-portable && ctest --output-on-failure --no-tests=error) || fail_tests build-portable "the portable tests failed"

# clang++'s own warnings on every file (as errors, the benchmarks too), the
# suite under the sanitizers, the fuzzer and clang-tidy's compile commands,
# all from one build: a plain clang++ build would compile the same code
# again for warnings this one gives already (clang++ warns from the source,
# whatever the optimisation or instrumentation).
step "clang++ build with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors"
build_preset sanitizers || fail "the sanitizer build failed"

step "clang-tidy"
# A file found clean is not analysed again until what clang-tidy would see
# of it changes (scripts/clang-tidy-cached.py).
scripts/clang-tidy-cached.py build-asan "$PWD/(src|common|fixed|shader|image|display|tools|harness|tests|bench|explore|winding)/" \
  "$jobs" >build-asan/clang-tidy.log 2>&1 ||
  { grep -E 'warning:|error:|clang-tidy-cached:' build-asan/clang-tidy.log | sort -u; fail "clang-tidy found the problems above"; }
tail -n 1 build-asan/clang-tidy.log

step "suite under AddressSanitizer and UndefinedBehaviorSanitizer"
# Mesa's driver is preloaded so that it is still mapped when the leak check
# runs at exit; its own leaks are then named, and suppressed (tests/lsan.supp).
# The sweeps draw every 16th frame of each turn: every setting, flip,
# projection, renderer and window shape, each frame judged in full.
dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
(cd build-asan &&
  LD_PRELOAD="$dri" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QUELVOR_SWEEP_STRIDE=16 \
  with_display ctest --output-on-failure --timeout 900 -j 2 -LE 'soak|wine|web|committed-page') ||
  fail_tests build-asan "the suite failed under the sanitizers"

step "quelvor-winding under the sanitizers over every sample model and test model"
# Each read, checked and fixed, and the fixed file checked and fixed again:
# exit status 0, 1 or 2 (the test models made to be refused), never a
# sanitizer's report.
winding_asan() { # MODEL FIXED
  ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86 \
    build-asan/winding/quelvor-winding "$1" --fix "$2" >/dev/null 2>build-asan/winding.err
  local status=$?
  [ "$status" -le 2 ] || { cat build-asan/winding.err; fail "quelvor-winding failed on $1 under the sanitizers"; }
}
models=0
for model in docs/models/*.obj tests/models/*.obj; do
  rm -f build-asan/fixed.obj
  winding_asan "$model" build-asan/fixed.obj
  [ ! -f build-asan/fixed.obj ] || winding_asan build-asan/fixed.obj build-asan/fixed-again.obj
  models=$((models + 1))
done
echo "$models models, each read, checked and fixed, and the fixed file again"

step "fault trials: every planted fault caught by a sweep"
scripts/fault-trials.sh || fail "a planted fault was not caught (see above)"

step "soak: two minutes of the real demo"
# Alone: it compares the demo's tick rate in its first and last half
# minute, and work beside it, even on idle time only, moved that rate by up
# to 7.5% (the two cores here share more than their caches).
build_preset default >/dev/null || fail "the build failed"
(cd build && with_display ctest --verbose -L soak) || fail_tests build "the soak failed"

# The fuzzers run for a set time on one core whatever runs beside them, so
# they run beside the Windows build and the package (which wait on wine, dpkg
# and apt-get more than they compute), not alone; they take turns, a third
# of the time each, so that they take the one core the OBJ fuzzer alone took.
# Each is seeded with models of its format and a dictionary of its words
# (OBJ's with the numbers where integers overflow);
# libFuzzer stops at the first crash, leak, broken promise or (glTF and STL)
# allocation of more than 64 MiB from inputs of 64 KiB, and leaves the input
# that caused it in build-asan/fuzz/NAME/.
# (libFuzzer runs on to the next whole second, and starts and ends in about
# one more: a third of the time less a second each keeps to the time.)
fuzzers="obj gltf stl"
fuzz_seconds=$(( ${FUZZ_SECONDS:-30} / 3 - 1 ))
[ "$fuzz_seconds" -ge 1 ] || fuzz_seconds=1
fuzz_name="fuzzing: the OBJ, glTF and STL readers, $fuzz_seconds s each, beside the next two steps"
fuzz_began=$(now_ms)
rm -rf build-asan/fuzz
for f in $fuzzers; do mkdir -p "build-asan/fuzz/$f/corpus"; done
cp docs/models/*.obj tests/models/*.obj build-asan/fuzz/obj/corpus/
cp tests/fuzz/seeds/gltf/* build-asan/fuzz/gltf/corpus/
cp tests/fuzz/seeds/stl/* build-asan/fuzz/stl/corpus/
root=$PWD
(for f in $fuzzers; do
  limits=("-dict=$root/tests/fuzz/$f.dict")
  if [ "$f" != obj ]; then limits+=(-malloc_limit_mb=64); fi
  cd "$root/build-asan/fuzz/$f" && LD_PRELOAD="" ASAN_OPTIONS=detect_leaks=1 \
    "../../tests/${f}_fuzzer" -max_total_time="$fuzz_seconds" -max_len=65536 "${limits[@]}" -print_final_stats=1 \
    corpus >fuzz.log 2>&1
  echo $? >status
done; now_ms >"$root/build-asan/fuzz/ended") &
fuzz_pid=$!
trap 'pkill -P "$fuzz_pid" 2>/dev/null; steps_done' EXIT

step "Windows: the cross-built quelvor.exe under wine"
./build-windows.sh || fail "the Windows build failed"
(cd build && QUELVOR_WINDOWS_EXE="$PWD/../build-windows/quelvor.exe" ctest --verbose -L wine) ||
  fail_tests build "the Windows build did not pass under wine"

step "the Debian package: built, lintian, installed, run, purged"
scripts/package-check.sh || fail "the Debian package failed its checks (see above)"
step_end

wait "$fuzz_pid"
[ -f build-asan/fuzz/ended ] || fail "the fuzzers did not run to their end"
step_record $(($(cat build-asan/fuzz/ended) - fuzz_began)) "$fuzz_name" "$fuzz_began"
printf '\n== %s\n' "$fuzz_name"
for f in $fuzzers; do
  log=build-asan/fuzz/$f/fuzz.log
  printf '%s: %s; %s\n' "$f" "$(grep -E '^Done' "$log" || echo 'no summary')" \
    "$(grep -E '^stat::number_of_executed_units' "$log" || echo 'no count')"
  [ "$(cat "build-asan/fuzz/$f/status" 2>/dev/null)" = 0 ] ||
    { tail -n 40 "$log"; fail "the $f fuzzer found a problem (above; the input is in build-asan/fuzz/$f/)"; }
done

step "the web page: built, and the same file as docs/quelvor.html"
./build-web.sh || fail "the web page did not build"
# The committed page is this one byte for byte, so the browsers' tests of
# the built page are its tests too (./test.sh -L committed-page runs them on
# docs/quelvor.html itself, for a page that came from elsewhere).
cmp -s build-web/quelvor.html docs/quelvor.html ||
  fail "docs/quelvor.html is not the page ./build-web.sh makes now: copy build-web/quelvor.html over it"


step "packages for the browser tests"
need_packages "the browser tests" chromium firefox-esr webkit2gtk-driver gir1.2-webkit2-4.1 python3-gi ||
  fail "could not install chromium, firefox-esr and WebKitGTK's driver"
if ! command -v npm >/dev/null 2>&1; then need_packages "the browser tests" nodejs npm || fail "could not install npm"; fi
(cd web/tests && npm ci --no-audit --no-fund >/dev/null) ||
  fail "could not install the browser tests' npm packages (web/tests/package-lock.json)"

# Firefox draws WebGL 2 only on an X display; WebKitGTK has no other.
for engine in chromium firefox webkit; do
  step "the web page in $engine, against the model"
  (cd build && with_display ctest --verbose -L '^web$' -R "^WebPage\\.built\\.$engine\$") ||
    fail_tests build "the web page failed in $engine"
done

step "benchmark"
# Here it shows that every benchmark builds and runs to the end; the figures
# in docs/performance.md come from ./bench.sh at its full length.
ROUNDS=${ROUNDS:-1} RUN_SECONDS=${RUN_SECONDS:-3} FRAME_MIN_TIME=${FRAME_MIN_TIME:-0.05} BENCH_QUICK=1 ./bench.sh ||
  fail "the benchmark did not run"

step_end
echo "check.sh: all checks passed"
