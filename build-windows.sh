#!/usr/bin/env bash
# Cross-builds the demo for 64-bit Windows on a Debian or Ubuntu machine:
# one self-contained build-windows/quelvor.exe (freeglut and the runtimes
# linked in statically), to copy to any Windows machine.
#
# Installs what is missing (apt-get, through sudo when not root); fetches
# freeglut's source from Debian's own archive once, through a private apt
# configuration under build-windows/ (the system's is not touched), and
# cross-builds it into build-windows/freeglut (a static libglut.a with
# GL/glut.h); later runs reuse it.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
. scripts/common.sh

fail() { echo "build-windows.sh: $*" >&2; exit 1; }

need_packages "the Windows build" g++-mingw-w64-x86-64 cmake make dpkg-dev ||
  fail "could not install the MinGW-w64 cross compiler (g++-mingw-w64-x86-64), cmake, make or dpkg-dev"

root=$PWD/build-windows
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
freeglut=$root/freeglut
mkdir -p "$root"

if [ ! -f "$freeglut/lib/libglut.a" ]; then
  # Source entries for the archives the system already uses, in a private
  # apt configuration: the same mirrors, as deb-src.
  apt_dir=$root/apt
  rm -rf "$apt_dir" && mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)")
  echo "Fetching freeglut's source from Debian's archive"
  apt-get "${apt_private[@]}" -qq update >/dev/null 2>"$root/apt.log" ||
    fail "could not read the source package lists (see $root/apt.log)"
  rm -rf "$root/src" && mkdir -p "$root/src"
  (cd "$root/src" && apt-get "${apt_private[@]}" -qq source freeglut >>"$root/apt.log" 2>&1) ||
    fail "could not fetch freeglut's source package (see $root/apt.log)"
  source_dir=$(find "$root/src" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)
  [ -n "$source_dir" ] || fail "freeglut's source package did not unpack (see $root/apt.log)"

  echo "Cross-building freeglut (static) from $(basename "$source_dir")"
  # Through ccache when it is there, as the project's own builds are: a
  # fresh clone then compiles freeglut from the cache.
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$source_dir" -B "$root/freeglut-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    "${launcher[@]}" \
    -DCMAKE_INSTALL_PREFIX="$freeglut" -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
    -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF -DFREEGLUT_REPLACE_GLUT=ON >"$root/freeglut.log" 2>&1 &&
    cmake --build "$root/freeglut-build" -j "$(nproc 2>/dev/null || echo 2)" >>"$root/freeglut.log" 2>&1 &&
    cmake --install "$root/freeglut-build" >>"$root/freeglut.log" 2>&1 ||
    fail "freeglut did not cross-build (see $root/freeglut.log)"
fi

echo "Cross-building quelvor.exe"
build_preset windows >"$root/quelvor.log" 2>&1 ||
  { cat "$root/quelvor.log" >&2; fail "quelvor.exe did not cross-build (see the messages above)"; }
cp "$root/quelvor/quelvor.exe" "$root/quelvor.exe" || fail "no quelvor.exe was built"
echo "$root/quelvor.exe"
