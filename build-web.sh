#!/usr/bin/env bash
# Builds the explorer as one self-contained web page, build-web/quelvor.html:
# the explorer's state, the shader renderer and the model reader compiled to
# wasm with Emscripten for WebGL 2, inlined (the JavaScript minified with
# terser; the wasm and the JavaScript packed with LZMA by
# scripts/inline-page.py, unpacked by web/unlzma.js and web/boot.js) with the
# page's HTML and CSS, under a Content-Security-Policy of its own.
# It opens from disk (file://), from any web server and inside an iframe.
#
# Installs what is missing (apt-get, through sudo when not root). Debian's
# emscripten package works offline; no Emscripten port is used, so nothing
# is downloaded at build time. Prints the page's path as its last line.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh

fail() { echo "build-web.sh: $*" >&2; exit 1; }

need_packages "the web page" emscripten cmake make python3 terser ||
  fail "could not install Emscripten (package emscripten), cmake, make, python3 or terser"
command -v emcmake >/dev/null 2>&1 || fail "emcmake (from Emscripten) is not on the PATH"
# Debian's emcc runs its optimiser under node and finds Debian's acorn
# module there only; Debian's terser finds its modules there too.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

out=build-web
mkdir -p "$out"
werror=OFF
if [ "${QUELVOR_WERROR:-}" = 1 ] || [ "${CI:-}" = true ]; then werror=ON; fi
# Small rather than fast: the page carries the engine. (wasm has no fused
# multiply-add, so the pictures are the same at any optimisation.) Nothing
# here catches an exception or asks a type its name: a failed allocation
# aborts, and page.js says so in words.
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
  "-DCMAKE_CXX_FLAGS_MINSIZEREL=-Oz -DNDEBUG -flto -fno-exceptions -fno-rtti" \
  -DQUELVOR_WERROR="$werror" >"$out/build.log" 2>&1 ||
  fail "could not configure the wasm build (see $out/build.log)"
cmake --build "$out/cmake" -j "$(nproc 2>/dev/null || echo 2)" >>"$out/build.log" 2>&1 ||
  { grep -E 'error' "$out/build.log" | head -n 20 >&2; fail "the wasm build failed (see $out/build.log)"; }
engine=$out/cmake/web
terser "$engine/quelvor.js" --compress --mangle --output "$out/quelvor.min.js" &&
  terser web/page.js --compress --mangle --output "$out/page.min.js" &&
  terser web/unlzma.js web/boot.js --compress --mangle --output "$out/boot.min.js" ||
  fail "terser could not minify the page's JavaScript"
# Emscripten's JavaScript and page.js run as one script, added by boot.js.
{ cat "$out/quelvor.min.js" && echo && cat "$out/page.min.js"; } >"$out/code.js" ||
  fail "could not join the page's JavaScript"
# LZMA (Python's own) packs them; the same engine gives the same page.
python3 scripts/inline-page.py web/page.html web/page.css "$out/boot.min.js" "$out/code.js" \
  "$engine/quelvor.wasm" "$out/quelvor.html" >"$out/policy.txt" ||
  fail "could not write the page"
echo "build-web.sh: $(wc -c <"$out/quelvor.html") bytes; its Content-Security-Policy (also in $out/policy.txt):"
echo "  $(cat "$out/policy.txt")"
echo "$PWD/$out/quelvor.html"
