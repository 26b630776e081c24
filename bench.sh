#!/usr/bin/env bash
# Measures the demo against the floor of its loop.
#
# 1. The whole program: the real demo and a blank-frame program with the same
#    timer structure run side by side, alternating, ROUNDS rounds (default 3)
#    of RUN_SECONDS each (default 5), with ticks and frames counted from
#    inside each process by a preloaded counter. Prints the medians and the
#    ratio demo / floor; then the explorer's share of one core beside the
#    demo's, turning at its own rate and started paused, from the same rounds.
# 2. One frame: Google Benchmark times the demo's frame and the shader
#    renderer's against clear-and-swap at 400, 1000 and 2000 pixels square;
#    and the account of one pixel on a torus of 100,000 triangles.
# 3. quelvor-winding on closed meshes of 125,000 to 1,000,000 triangles:
#    the time to read the file, to report, and to report and fix, with the
#    tool's peak memory.
# 4. The web page, when it has been built: its size, the time to its first
#    frame and the browser's CPU time paused and turning; and the tori of
#    the explorer's step opened on it in Chromium, Firefox and WebKit.
#
# BENCH_QUICK=1 (./check.sh) measures the quelvor-winding's smallest mesh
# only, and loads the page once where the figures take five loads.
#
# Installs what is missing and builds first; runs on a private virtual
# display when there is no screen.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh

if [ -z "${QUELVOR_BENCH_INNER:-}" ]; then
  need_packages "the benchmark" $BUILD_PACKAGES libbenchmark-dev xvfb xauth x11-utils admesh || exit 1
  if ! build_preset bench; then
    echo "bench.sh: the build failed (see the compiler's messages above)" >&2
    exit 1
  fi
  if ! display_reachable; then
    QUELVOR_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
  fi
fi

rounds=${ROUNDS:-3}
run_seconds=${RUN_SECONDS:-5}
counter=build-bench/harness/libtick_counter.so
results=$(mktemp)
trap 'rm -f "$results" "$results.counts"' EXIT

# One run: "program seconds ticks frames first_frame_s cpu_s max_rss_kib"
measure() { # NAME PROGRAM [ARGUMENT...]
  local name=$1 binary=$2
  shift 2
  rm -f "$results.counts"
  if ! LD_PRELOAD="$PWD/$counter" QUELVOR_COUNTS="$results.counts" QUELVOR_RUN_SECONDS="$run_seconds" \
       timeout $((run_seconds + 60)) "$binary" "$@" || [ ! -s "$results.counts" ]; then
    echo "bench.sh: $name did not run to the end" >&2
    exit 1
  fi
  echo "$name $(cat "$results.counts")" >>"$results"
}

explorer=build-bench/explore/quelvor-explore
echo "Whole program: $rounds rounds of $run_seconds s each, demo and floor alternating, then the explorer..."
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then
    measure demo build-bench/quelvor; measure floor build-bench/bench/quelvor-blank
    measure turning "$explorer"; measure paused "$explorer" --paused
  else
    measure floor build-bench/bench/quelvor-blank; measure demo build-bench/quelvor
    measure paused "$explorer" --paused; measure turning "$explorer"
  fi
done

awk '
  function median(list, n,   i, j, t, a) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    p = $1; n[p]++
    v[p, 1] = v[p, 1] " " $3 / $2            # ticks per second
    v[p, 2] = v[p, 2] " " $4 / $2            # frames per second
    v[p, 3] = v[p, 3] " " 1000 * $6 / $4     # CPU ms per frame
    v[p, 4] = v[p, 4] " " 100 * $6 / $2      # CPU share, %
    v[p, 5] = v[p, 5] " " $7 / 1024          # peak resident MiB
    v[p, 6] = v[p, 6] " " 1000 * $5          # start to first frame, ms
    # From the first frame on: what the program costs once it is shown,
    # without the start (loading Mesa, reading the samples) that a short
    # run of an idle program would be mostly made of.
    v[p, 7] = v[p, 7] " " 100 * ($6 - $8) / ($2 - $5)
    v[p, 8] = v[p, 8] " " ($4 - 1) / ($2 - $5)
  }
  END {
    split("ticks per second|frames per second|CPU time per frame (ms)|CPU share (% of one core)|peak resident memory (MiB)|start to first frame (ms)", label, "|")
    printf "%-28s %12s %12s %8s\n", "median of " n["demo"] " runs", "demo", "floor", "ratio"
    for (k = 1; k <= 6; k++) {
      d = median(v["demo", k], n["demo"]); f = median(v["floor", k], n["floor"])
      printf "%-28s %12.3f %12.3f %8.3f\n", label[k], d, f, f ? d / f : 0
    }
    print ""
    print "CPU share of one core (CPU seconds / wall seconds, all threads), median of " n["turning"] " runs:"
    printf "  %-40s %10s %18s %18s\n", "", "whole run", "after first frame", "frames per second"
    split("demo|turning|paused", program, "|")
    split("demo (quelvor)|explorer turning (30 degrees a second)|explorer paused (--paused)", title, "|")
    for (k = 1; k <= 3; k++) {
      p = program[k]
      printf "  %-40s %8.1f %% %16.1f %% %18.1f\n", title[k], median(v[p, 4], n[p]), median(v[p, 7], n[p]),
        median(v[p, 8], n[p])
    }
  }' "$results"

# The explorer turning a large model: a torus of triangles, one in a
# thousand turned, read from its file at start.
models=$(mktemp -d)
trap 'rm -rf "$results" "$results.counts" "$models"' EXIT
sizes="100000 1000000"
if [ -n "${BENCH_QUICK:-}" ] && [ "${BENCH_QUICK}" != 0 ]; then sizes=100000; fi
: >"$results"
for triangles in $sizes; do
  build-bench/bench/winding-bench --write "$triangles" "$models/torus-$triangles.obj" || exit 1
  measure "$triangles" build-bench/explore/quelvor-explore --model "$models/torus-$triangles.obj" --size 800x800
done
echo
echo "The explorer turning a torus of triangles (800 x 800, $run_seconds s each, from its start):"
awk '{ printf "  %8d triangles: first frame after %.2f s, then %.1f frames per second, peak resident %.0f MiB\n",
         $1, $5, ($5 < $2 ? $4 / ($2 - $5) : 0), $7 / 1024 }' "$results"

echo
echo "Why this pixel: the account of the middle pixel of an 800 x 800 frame of the torus of 100,000"
echo "triangles (culling off), beside the frame's geometry it reads (Google Benchmark):"
build-bench/bench/pixel_bench "$models/torus-100000.obj" --benchmark_color=false \
  --benchmark_min_time="${FRAME_MIN_TIME:-0.5}" || exit 1

echo
echo "One frame (Google Benchmark):"
build-bench/bench/frame_bench --benchmark_color=false --benchmark_min_time="${FRAME_MIN_TIME:-0.5}" || exit 1

echo
echo "quelvor-winding on closed tori of triangles, one in a thousand turned:"
build-bench/bench/winding-bench build-bench/winding/quelvor-winding "$(dirname "$results")" || exit 1

if [ -f build-web/quelvor.html ] && [ -d web/tests/node_modules ]; then
  echo
  echo "The web page (after ./build-web.sh and npm ci in web/tests):"
  node web/tests/bench.mjs build-web/quelvor.html || exit 1
  echo
  echo "A large model on the page, in each engine (1000 x 800):"
  QUELVOR_PAGE=build-web/quelvor.html node web/tests/bench-models.mjs "$models" $sizes || exit 1
fi
