#!/usr/bin/env bash
# Builds the explorer as one self-contained web page, build-web/quelvor.html:
# the explorer's state, the shader renderer and the model reader compiled to
# wasm with Emscripten for WebGL 2, inlined (the wasm gzipped) with the
# page's HTML, CSS and JavaScript.
# It opens from disk (file://), from any web server and inside an iframe.
#
# Installs what is missing (apt-get, through sudo when not root). Debian's
# emscripten package works offline; no Emscripten port is used, so nothing
# is downloaded at build time. Prints the page's path as its last line.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh

fail() { echo "build-web.sh: $*" >&2; exit 1; }

need_packages "the web page" emscripten cmake make python3 ||
  fail "could not install Emscripten (package emscripten), cmake, make or python3"
command -v emcmake >/dev/null 2>&1 || fail "emcmake (from Emscripten) is not on the PATH"
# Debian's emcc runs its optimiser under node and finds Debian's acorn
# module there only.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

out=build-web
mkdir -p "$out"
werror=OFF
if [ "${QUELVOR_WERROR:-}" = 1 ] || [ "${CI:-}" = true ]; then werror=ON; fi
# Small rather than fast: the page carries the engine. (wasm has no fused
# multiply-add, so the pictures are the same at any optimisation.)
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=MinSizeRel "-DCMAKE_CXX_FLAGS_MINSIZEREL=-Oz -DNDEBUG -flto" \
  -DQUELVOR_WERROR="$werror" >"$out/build.log" 2>&1 ||
  fail "could not configure the wasm build (see $out/build.log)"
cmake --build "$out/cmake" -j "$(nproc 2>/dev/null || echo 2)" >>"$out/build.log" 2>&1 ||
  { grep -E 'error' "$out/build.log" | head -n 20 >&2; fail "the wasm build failed (see $out/build.log)"; }
python3 scripts/inline-page.py web/page.html "$out/cmake/web/quelvor.js" "$out/cmake/web/quelvor.wasm" \
  "$out/quelvor.html" ||
  fail "could not write the page"
echo "$PWD/$out/quelvor.html"
