#!/usr/bin/env bash
# Shows that the sweeps bite: plants one fault at a time in a copy of the
# sources, rebuilds the sweep against it and expects the sweep to report a
# frame that differs from the model (for the layers: a frame that shows
# what the model says it must not; for the winding rule and its fix, the
# model tests: a mesh whose faces to turn, or whose fixed file, is wrong;
# for a pixel's account, the tests that hold it against the models). Any
# other failure (a build that breaks, an X server that does not start) is a
# failed trial, not a catch.
# Two trials at a time, one on each core; takes a few minutes; prints one
# line per fault with the sweep's verdict and how long the rebuild and the
# catch took, in the order of the list.
#
#   scripts/fault-trials.sh          (needs what ./test.sh installs)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
. scripts/common.sh
# One X server for every trial of both lanes (each trial's own xvfb-run -a
# could pick the same free display number as the other lane's at the same
# moment).
if ! display_reachable; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

main='Renderers/RendererSweep.EveryFrame*/Fixed'
settings='Renderers/RendererSweep.EveryCombination*/Fixed'
shader='Renderers/RendererSweep.EveryFrame*/Shader'
shader_settings='Renderers/RendererSweep.EveryCombination*/Shader'
perspective='Renderers/RendererSweep.EveryFrameOfATurnInPerspective*/Fixed'
shader_perspective='Renderers/RendererSweep.EveryFrameOfATurnInPerspective*/Shader'
flips='Renderers/RendererSweep.EveryFlip*/Fixed'
layers='LayersTest.*'
models='ModelSweep.*'
model_layers='ModelLayers.*'
sides='Renderers/RendererSweep.ColouredBySides*/Fixed'
shader_sides='Renderers/RendererSweep.ColouredBySides*/Shader'
# A filter may name another test program of build/tests first: PROGRAM:FILTER.
winding='model_tests:Winding*.*'
mirror='Renderers/RendererSweep.TheMirroredBox*/Fixed'
shader_mirror='Renderers/RendererSweep.TheMirroredBox*/Shader'
formats='FormatsDraw.*'
pixel='PixelAccount.TheBoxsAccount*'

# name | file | sed expression | sweep
faults=(
  "near and far planes in the usual order|common/scene/view.cpp|s/v.nearPlane = 25\.0;/v.nearPlane = -25.0;/; s/v.farPlane = -25\.0;/v.farPlane = 25.0;/|$main"
  "top face wound the other way|common/scene/box.h|s/topFace\[4\]\[3\] = {{-10, 10, 10}, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}}/topFace[4][3] = {{10, 10, 10}, {10, 10, -10}, {-10, 10, -10}, {-10, 10, 10}}/|$main"
  "smooth shading|src/render_state.cpp|s/GL_FLAT/GL_SMOOTH/|$main"
  "bottom face colour changed|common/scene/box.h|s/pink = {1.0f, 0.7f, 1.0f}/pink = {1.0f, 0.6f, 1.0f}/|$main"
  "aspect correction dropped|common/scene/view.cpp|s/25\.0 \* aspect/25.0/g; s/25\.0 \* r/25.0/g|$main"
  "tilt sign flipped|common/scene/box.h|s/tiltDegrees = -30\.0f/tiltDegrees = 30.0f/|$main"
  "wide extents from the integer quotient width / height|common/scene/view.cpp|s/25\.0 \* aspect/25.0 * (v.width \/ v.height)/g|$main"
  "rims two pixels wide|src/draw_scene.cpp|s/^    glBegin(GL_LINE_LOOP);/    glLineWidth(2.0f);\n    glBegin(GL_LINE_LOOP);/|$main"
  "usual depth order left reversed|fixed/fixed_frame.cpp|s/glLoadMatrixd(flipZ);/glLoadIdentity();/|$settings"
  "smooth shading left flat|fixed/fixed_frame.cpp|s/glShadeModel(GL_SMOOTH)/glShadeModel(GL_FLAT)/|$settings"
  "culling front culls the back|fixed/fixed_frame.cpp|s/glCullFace(GL_FRONT)/glCullFace(GL_BACK)/|$settings"
  "clockwise front face left counter-clockwise|fixed/fixed_frame.cpp|s/glFrontFace(GL_CW)/glFrontFace(GL_CCW)/|$settings"
  "depth off leaves the test on|fixed/fixed_frame.cpp|s/glDisable(GL_DEPTH_TEST)/glEnable(GL_DEPTH_TEST)/|$settings"
  "shaders: the provoking vertex taken from the first corner|shader/box_renderer.cpp|s/(provoking + 1 + k) % 4/(provoking + k) % 4/|$shader"
  "shaders: the flat qualifier dropped|shader/box_renderer.cpp|s/flatProgram_ = link(\"flat\"/flatProgram_ = link(\"\"/|$shader"
  "shaders: near and far not reversed in the matrix|common/scene/view.cpp|s/m\[10\] = static_cast<float>(-2 \/ d);/m[10] = static_cast<float>(2 \/ d);/|$shader"
  "shaders: the front face's triangles wound the other way|shader/box_renderer.cpp|s/front = {s\[0\], s\[1\], s\[3\], s\[2\]};/front = {s[2], s[3], s[1], s[0]};/|$shader"
  "shaders: the extents of a square window at every shape|common/scene/view.cpp|s/orthoMatrix(orthoView(f.width, f.height))/orthoMatrix(orthoView(f.width, f.width))/|$shader"
  "shaders: culling front culls the back|shader/box_renderer.cpp|s/GL_BACK : GL_FRONT/GL_BACK : GL_BACK/|$shader_settings"
  "layers: the normal arrows along the back side|common/layers/layer_faces.cpp|s/const double sign = frontNormalSign(frame.settings, false);/const double sign = -frontNormalSign(frame.settings, false);/|$layers"
  "layers: a face culled under back culling reported as drawn|common/frame/frame_geometry.cpp|s/\&\& cullingRemoves(frame.settings.culling, face.frontShown);/\&\& frame.settings.culling != Culling::Back \&\& cullingRemoves(frame.settings.culling, face.frontShown);/|$layers"
  "perspective: the eye at 45 instead of 40|common/scene/view.h|s/eyeDistance = 40;/eyeDistance = 45;/|$perspective"
  "perspective: reversed depth left the nearer-wins order|fixed/fixed_frame.cpp|s/glMultMatrixd(flipZ);/glLoadIdentity();/|$perspective"
  "shaders, perspective: reversed depth left the nearer-wins order|common/scene/view.cpp|s/DepthOrder::Reversed ? flipDepth(frustum) : frustum/DepthOrder::Reversed ? frustum : frustum/|$shader_perspective"
  "layers, perspective: culling decided by the view-direction test|common/layers/layer_faces.cpp|s/face.culled = onScreen.culled;/face.culled = cullingRemoves(frame.settings.culling, viewTestFront(geometry.modelView, frontNormal));/|$layers"
  "flip: a flipped face issued as (d, c, b, a)|common/scene/box.h|s/return corner == 3 ? 3 : 2 - corner;/return 3 - corner;/|$flips"
  "flip: the front face's flag flips the right face too|fixed/fixed_frame.cpp|s/(flip & (1u << f)) != 0 ? box::flippedCorner(i) : i/(flip \& (1u << (f == 3 ? 2 : f))) != 0 ? box::flippedCorner(i) : i/|$flips"
  "flip: the strip's other face lost when one of its faces is flipped|fixed/fixed_frame.cpp|s/(stripKept ? 2u : 4u)/(stripKept ? 2u : 3u)/|$flips"
  "layers: the hidden parts drawn where the rim shows|common/layers/layer_hidden.cpp|s/        if (!wins(by, 4)) {/        if (wins(by, 4)) {/|$layers"
  "winding: neighbours agreeing when they run along the edge the same way|common/mesh/winding.cpp|s/const bool same = u.forward == v.forward;/const bool same = u.forward != v.forward;/|$winding"
  "winding: the fix turning a face as (d, c, ..., a)|common/mesh/winding.h|s/return i + 1 == n ? i : n - 2 - i;/return n - 1 - i;/|$winding"
  "model: not centred before scaling|common/mesh/mesh.cpp|s/static_cast<float>((p.x - centre\[0\]) \* scale)/static_cast<float>(p.x * scale - centre[0])/|$models"
  "model: a face's material colour taken from the next face|common/mesh/obj.cpp|s/const int m = elementMaterial_\[i\];/const int m = elementMaterial_[std::min(i + 1, elementMaterial_.size() - 1)];/|$models"
  "colour by sides: one-sided lighting, every side lit as a front|fixed/fixed_frame.cpp|s/glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);/glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);/|$sides"
  "shaders, colour by sides: the two sides' colours swapped|shader/box_renderer.cpp|s/gl_FrontFacing ? frontSide : backSide/gl_FrontFacing ? backSide : frontSide/|$shader_sides"
  "layers: corner numbers allowed to touch|common/layers/layers.h|s/labelGap = 3;/labelGap = 0;/|LayersTest.NoTwoCornerNumbers*"
  "wound-wrong layer: the faces kept hatched instead of those to turn|common/layers/layer_wound_wrong.cpp|s/if (m.turn\[k++\] \&\& !face.edgeOn)/if (!m.turn[k++] \&\& !face.edgeOn)/|$model_layers"
  "wound-wrong layer: a seam drawn from its first end to the next point written|common/layers/layer_wound_wrong.cpp|s/draw.band(onScreen\[a\], onScreen\[b\], seamWidth, red);/draw.band(onScreen[a], onScreen[std::min(a + 1, static_cast<std::uint32_t>(onScreen.size() - 1))], seamWidth, red);/|$model_layers"
  "wound-wrong layer: the face of the line after the one picked outlined|common/layers/layer_wound_wrong.cpp|s/e.line != frame.pickedLine) {/e.line != frame.pickedLine + 1) {/|$model_layers"
  "model layers: the arrows out of the counter-clockwise side under either front face|common/layers/layer_model.cpp|s/const double sign = frontNormalSign(frame.settings, e.mirrored);/const double sign = 1;/|$model_layers"
  "outside view: a model's culled faces filled and its drawn ones outlined|common/layers/layer_outside.cpp|s/model->faces\[k++\].culled}/!model->faces[k++].culled}/|$model_layers"
  "mirror: the front face not reversed under glTF's rule|fixed/fixed_frame.cpp|s/if (ccwShowsFront(s, s.mirror != Mirror::None) != ccwShowsFront(demo, false)) {/if (ccwShowsFront(s, false) != ccwShowsFront(demo, false)) {/|$mirror"
  "shaders, mirror: the front face not reversed under glTF's rule|shader/box_renderer.cpp|s/glFrontFace(ccwShowsFront(f.settings, f.settings.mirror != Mirror::None) ? GL_CCW : GL_CW);/glFrontFace(f.settings.frontFace == FrontFace::Ccw ? GL_CCW : GL_CW);/|$shader_mirror"
  "glTF: a mirroring node's triangles drawn without the front face reversed|common/mesh/formats.cpp|s/        e.mirrored = true;/        e.mirrored = false;/|$formats"
  "layers, perspective: the view-direction test's marks on the next face|common/layers/layers.cpp|s/viewTestLayer(f, c, draw);/viewTestLayer(f, corners[static_cast<std::size_t>((f + 1) % 4)], draw);/|$layers"
  # ("or" for ||: a bar would end the entry's field.)
  "a pixel's account: the culled faces left out|common/frame/pixel_account.cpp|s/        if (!covers) {/        if (!covers or f.culled) {/|$pixel"
  "a pixel's account: the depth test played the wrong way round|common/frame/pixel_account.cpp|s/stored(f->depth) < stored(a->depth)/stored(f->depth) > stored(a->depth)/|$pixel"
)

# Two lanes, one for each core, each trying every other fault in a copy
# of its own with one build: a trial changes one file and rebuilds what
# depends on it. Each copy is configured as ./test.sh configures the
# sources, in a folder laid out the same way, so that ccache (when there)
# answers for every file a trial did not change, the restored ones too;
# but warnings are not errors: a planted fault may leave a variable unused.
lanes=2
prepare_lane() { # LANE: copies and builds the sources, keeps each test program's checksum beside them
  local copy=$work/lane$1/src program
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy"
  (cd "$copy" && CCACHE_BASEDIR="$copy" configure_preset default -DQUELVOR_WERROR=OFF) &&
    CCACHE_BASEDIR="$copy" cmake --build "$copy/build" -j 2 --target sweep_tests model_tests >/dev/null &&
    for program in sweep_tests model_tests; do md5sum <"$copy/build/tests/$program" >"$copy/build/$program.md5"; done
}

# Every file a trial writes gets a later time stamp than any before it in
# its copy, so that make rebuilds what depends on it whatever the clock
# does meanwhile.
stamp=$(($(date +%s) + 3600))
write_stamped() { # COPY FILE: stamps the file in the copy
  stamp=$((stamp + 2))
  touch -d "@$stamp" "$1/$2"
}

# One trial: prints its verdict, "caught: ..." or what went wrong.
trial() { # COPY ENTRY
  local copy=$1 name file expr filter out mismatch started=$SECONDS built program=sweep_tests
  IFS='|' read -r name file expr filter <<<"$2"
  if [[ $filter == *:* ]]; then
    program=${filter%%:*}
    filter=${filter#*:}
  fi
  cp "$file" "$copy/$file"
  sed -i "$expr" "$copy/$file"
  write_stamped "$copy" "$file"
  if cmp -s "$file" "$copy/$file"; then
    echo "FAULT NOT PLANTED: $name (the sed expression no longer matches $file)"
    return
  fi
  if ! CCACHE_BASEDIR="$copy" cmake --build "$copy/build" -j 2 --target "$program" >/dev/null 2>&1; then
    echo "BUILD FAILED: $name"
  elif built=$((SECONDS - started)) && [ "$(md5sum <"$copy/build/tests/$program")" = "$(cat "$copy/build/$program.md5")" ]; then
    echo "TRIAL FAILED (the planted fault did not change $program): $name"
  else
    # The first wrong frame ends the trial: no later test of the filter runs.
    # The sweeps draw every 16th frame of each turn, still under every
    # setting, flip, projection and window shape: a trial needs the path
    # the fault lies on, not every quarter degree (./test.sh draws those).
    # A fault that sends a test into an endless loop is a failed trial, not
    # a hang of the whole run.
    out=$(QUELVOR_SWEEP_STRIDE=16 timeout 600 "$copy/build/tests/$program" --gtest_filter="$filter" --gtest_fail_fast 2>&1)
    # A catch: a frame reported as differing from the model, or (for the
    # layers) an assertion on what the frame shows, with its message.
    # Here-strings, not pipes: grep -q stops reading at its first match, and
    # under pipefail the writer's broken pipe would turn a match into a miss.
    mismatch=$(grep -m1 -E 'differ from the model' <<<"$out")
    if [ -z "$mismatch" ] && grep -q '^\[  FAILED  \]' <<<"$out"; then
      # The assertion's own message: the last line of the first failure.
      mismatch=$(awk 'on && (/^\// || /^\[/ || /^$/) { exit }
        /: Failure$/ { on = 1; next } on { last = $0 } END { print last }' <<<"$out")
    fi
    if [ -n "$mismatch" ]; then
      echo "caught: $name (built in $built s, caught $((SECONDS - started - built)) s later)"
      echo "    $mismatch"
    elif grep -q '\[  PASSED  \]' <<<"$out"; then
      echo "NOT CAUGHT: $name"
      grep -E '^\[ +(OK|FAILED|PASSED) +\]' <<<"$out" | sed 's/^/    /'
    else
      echo "TRIAL FAILED (no verdict from the sweep): $name"
      echo "$out" | tail -n 5 | sed 's/^/    /'
    fi
  fi
  cp "$file" "$copy/$file"
  write_stamped "$copy" "$file"
}

run_lane() { # LANE: every lanes-th fault from the LANE-th, each verdict into its own file
  local copy=$work/lane$1/src i
  prepare_lane "$1" >/dev/null || { echo "fault-trials: the unchanged sources do not build" >"$work/lane$1/failed"; return; }
  for ((i = $1; i < ${#faults[@]}; i += lanes)); do
    trial "$copy" "${faults[$i]}" >"$work/verdict-$i"
  done
}

# Each lane waited for by its own id: a bare wait would also wait for the
# display's holder, which ends only when this script does.
lane_pids=()
for ((lane = 0; lane < lanes; ++lane)); do
  run_lane "$lane" &
  lane_pids+=($!)
done
wait "${lane_pids[@]}"
for ((lane = 0; lane < lanes; ++lane)); do
  if [ -f "$work/lane$lane/failed" ]; then
    cat "$work/lane$lane/failed" >&2
    exit 1
  fi
done

failed_to_bite=0
caught=0
for ((i = 0; i < ${#faults[@]}; ++i)); do
  cat "$work/verdict-$i"
  if grep -q '^caught: ' "$work/verdict-$i"; then
    caught=$((caught + 1))
  else
    failed_to_bite=1
  fi
done
echo "fault trials: $caught of ${#faults[@]} faults caught"
exit $failed_to_bite
