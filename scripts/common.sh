# The preamble of every script: sourced by run.sh, test.sh, check.sh,
# bench.sh, build-windows.sh, build-web.sh and scripts/fault-trials.sh from
# the project's root. Installs the Debian/Ubuntu packages that are missing,
# through apt-get (with sudo when not root), configures and builds a CMake
# preset, and finds or makes a display.
#
#   need_packages WHY PACKAGE...
#   build_preset PRESET [-DVAR=VALUE...]

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || printf '%s ' "$p"
  done
}

need_packages() {
  local why=$1; shift
  if ! command -v dpkg-query >/dev/null 2>&1; then
    # Not Debian or Ubuntu: trust what is there and let the build say what is missing.
    return 0
  fi
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "$why needs these packages, and installing them needs root or sudo: $missing" >&2
      return 1
    fi
  fi
  echo "Installing $why packages: $missing"
  # shellcheck disable=SC2086
  if ! { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
         $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null; }; then
    echo "Could not install the packages $why needs: $missing (try: sudo apt-get install $missing)" >&2
    return 1
  fi
}

# What building the demo and its tools needs.
BUILD_PACKAGES="g++ make cmake pkg-config freeglut3-dev libgl-dev libglu1-mesa-dev libx11-dev libxtst-dev libpng-dev libgif-dev libgl1-mesa-dri"
# What the tests need on top: GoogleTest and a virtual X server.
TEST_PACKAGES="libgtest-dev xvfb xauth x11-utils"

# Configures and builds one preset of CMakePresets.json, each in its own
# folder (default: build/), so that no script changes another's
# configuration. Warnings are errors with QUELVOR_WERROR=1 and in CI.
build_preset() {
  local preset=$1; shift
  local werror=()
  if [ "${QUELVOR_WERROR:-}" = 1 ] || [ "${CI:-}" = true ]; then werror=(-DQUELVOR_WERROR=ON); fi
  local dir
  dir=$(preset_dir "$preset") || return 1
  cmake --preset "$preset" "${werror[@]}" "$@" >/dev/null &&
    cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"
}

# The build folder of a preset.
preset_dir() {
  case $1 in
    default) echo build ;;
    clang) echo build-clang ;;
    sanitizers) echo build-asan ;;
    bench) echo build-bench ;;
    portable) echo build-portable ;;
    package) echo build-package ;;
    windows) echo build-windows/quelvor ;;
    *) echo "no preset '$1'" >&2; return 1 ;;
  esac
}

# Prints once more the failed assertions that the last ctest run in the
# build folder given logged, with a few lines of each: a long run's own
# report of them scrolls far above its end.
repeat_failures() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  if grep -q -E ': Failure$' "$log"; then
    echo "The failed assertions, again:" >&2
    grep -E -A4 ': Failure$' "$log" | head -n 80 >&2
  fi
  # The page's tests (node's runner) say "not ok", then why, in a few lines.
  if grep -q -E '^([0-9]+: )? *not ok ' "$log"; then
    echo "The failed page tests, again:" >&2
    grep -E -A18 '^([0-9]+: )? *not ok ' "$log" | head -n 120 >&2
  fi
}

# True when $DISPLAY names an X server that answers.
display_reachable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Runs a command on the current display, or on a private virtual one
# (xvfb-run) when there is none. -noreset keeps the server up between test
# processes: a server that resets when its last client leaves turns away
# whoever connects during the reset.
with_display() {
  if display_reachable; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
  fi
}
