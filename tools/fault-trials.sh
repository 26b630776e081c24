#!/usr/bin/env bash
# Shows that the frame sweep bites: plants one fault at a time in a copy of
# the sources, builds the sweep against it and expects it to fail.
# Takes a few minutes; prints one line per fault with the sweep's verdict.
#
#   tools/fault-trials.sh            (needs what ./test.sh installs)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | file | sed expression
faults=(
  "near and far planes in the usual order|src/reshape_view.cpp|s/25\.0, -25\.0);/-25.0, 25.0);/"
  "top face wound the other way|src/draw_scene.cpp|s/topFace\[4\] = {{-10, 10, 10}, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}}/topFace[4] = {{10, 10, 10}, {10, 10, -10}, {-10, 10, -10}, {-10, 10, 10}}/"
  "smooth shading|src/render_state.cpp|s/GL_FLAT/GL_SMOOTH/"
  "bottom face colour changed|src/draw_scene.cpp|s/pink = {1.0f, 0.7f, 1.0f}/pink = {1.0f, 0.6f, 1.0f}/"
  "aspect correction dropped|src/reshape_view.cpp|s/25\.0 \* aspect/25.0/g; s/25\.0 \* r/25.0/g"
  "tilt sign flipped|src/draw_scene.cpp|s/glRotatef(-30\.0f/glRotatef(30.0f/"
)

failed_to_bite=0
for entry in "${faults[@]}"; do
  IFS='|' read -r name file expr <<<"$entry"
  rm -rf "$work/src" && mkdir -p "$work/src"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/src"
  sed -i "$expr" "$work/src/$file"
  if cmp -s "$file" "$work/src/$file"; then
    echo "FAULT NOT PLANTED: $name (the sed expression no longer matches $file)"
    failed_to_bite=1
    continue
  fi
  cmake -S "$work/src" -B "$work/build" >/dev/null && cmake --build "$work/build" -j 2 --target sweep_tests >/dev/null ||
    { echo "BUILD FAILED: $name"; failed_to_bite=1; continue; }
  if out=$(xvfb-run -a "$work/build/tests/sweep_tests" --gtest_filter='SweepTest.EveryFrame*' 2>&1); then
    echo "NOT CAUGHT: $name"
    failed_to_bite=1
  else
    echo "caught: $name"
    echo "$out" | grep -m1 -E ' deg .*differ from the model' | sed 's/^/    /'
  fi
  rm -rf "$work/build"
done
exit $failed_to_bite
