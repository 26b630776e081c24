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
BUILD_PACKAGES="g++ make cmake ccache pkg-config freeglut3-dev libgl-dev libglu1-mesa-dev libx11-dev libxtst-dev libpng-dev libgif-dev libgl1-mesa-dri"
# What the tests need on top: GoogleTest and a virtual X server.
TEST_PACKAGES="libgtest-dev xvfb xauth x11-utils"

# Compiles go through ccache when it is installed (CMakeLists.txt), and
# paths under the project's root are hashed relative to it, so that another
# clone, or a copy of the sources laid out the same way (the fault trials'),
# reuses what this one compiled. A cold cache only costs time.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# Configures one preset of CMakePresets.json, each in its own folder
# (default: build/), so that no script changes another's configuration.
# Warnings are errors with QUELVOR_WERROR=1 and in CI.
configure_preset() {
  local preset=$1; shift
  local werror=()
  if [ "${QUELVOR_WERROR:-}" = 1 ] || [ "${CI:-}" = true ]; then werror=(-DQUELVOR_WERROR=ON); fi
  cmake --preset "$preset" "${werror[@]}" "$@" >/dev/null
}

# Configures and builds one preset.
build_preset() {
  local preset=$1; shift
  local dir
  dir=$(preset_dir "$preset") || return 1
  configure_preset "$preset" "$@" && cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"
}

# The build folder of a preset.
preset_dir() {
  case $1 in
    default) echo build ;;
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

# True when $DISPLAY names an X server that answers; its connection (an
# idle xprop) is then held until this shell ends. A server started without
# -noreset (plain xvfb-run) resets whenever its last client leaves and turns
# away whoever connects during the reset: a probe that connected and left
# would make the next client's connection fail now and then, and a run of
# clients one after another would keep it resetting. (The shell's end
# closes the pipe the holder waits on; a program the shell execs would not
# keep it, so run it as a child.)
display_reachable() {
  [ -n "${DISPLAY:-}" ] || return 1
  [ -n "${display_held:-}" ] && return 0
  local line=""
  coproc display_hold {
    xprop -root -spy QUELVOR_DISPLAY_HOLD 2>&1 &
    holder=$!
    (read -r _; kill "$holder" 2>/dev/null) <&0 &
    reader=$!
    wait "$holder"
    echo "QUELVOR_DISPLAY_GONE"
    wait "$reader" # the pipe stays open until this shell lets go of it
  }
  display_held=${display_hold[1]}
  # Once connected, xprop says that no window has the property; a line of
  # ours follows when it has ended (it could not connect).
  while IFS= read -r -t 30 line <&"${display_hold[0]}"; do
    case $line in
      QUELVOR_DISPLAY_HOLD:*) return 0 ;;
      QUELVOR_DISPLAY_GONE) break ;;
    esac
  done
  exec {display_held}>&-
  display_held=""
  return 1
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

# Steps, timed. `step NAME` ends the step before it (printing its wall time)
# and starts the next; `steps_done` ends the last and prints the table of
# all steps with the total. A script started by another that keeps the
# table (QUELVOR_STEPS set to a file) adds its steps to that file instead,
# and the outermost script prints them all: one table for a whole CI run.
# The table lists each step where it began, and its total is the wall time
# from the first step's start to the last one's end.
steps_file=""
steps_own=0
step_name=""
step_began=0

now_ms() { date +%s%3N; }

step() {
  step_end
  step_name=$*
  step_began=$(now_ms)
  printf '\n== %s\n' "$step_name"
}

# A line of the table: the wall time, the name and when it began (ms).
step_record() { # MS NAME BEGAN
  steps_begin
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$steps_file"
}

step_end() {
  [ -n "$step_name" ] || return 0
  local ms=$(($(now_ms) - step_began))
  printf '== %s: %d.%d s\n' "$step_name" $((ms / 1000)) $((ms % 1000 / 100))
  step_record "$ms" "$step_name" "$step_began"
  step_name=""
}

# Opens the table: the caller's, or one of this script's own.
steps_begin() {
  [ -n "$steps_file" ] && return 0
  if [ -n "${QUELVOR_STEPS:-}" ]; then
    steps_file=$QUELVOR_STEPS
  else
    steps_file=$(mktemp)
    steps_own=1
    export QUELVOR_STEPS=$steps_file
  fi
}

# Ends the last step; when the table is this script's own, prints it and
# the total (on a failure too: it is called from an EXIT trap).
steps_done() {
  step_end
  [ "$steps_own" = 1 ] || return 0
  steps_table "$steps_file"
  rm -f "$steps_file"
}

steps_table() {
  sort -s -t "$(printf '\t')" -k3,3n "$1" | awk -F '\t' '
    {
      ms[NR] = $1; name[NR] = $2; if (length($2) > w) w = length($2)
      if (NR == 1 || $3 < first) first = $3
      if ($3 + $1 > last) last = $3 + $1
    }
    END {
      if (NR == 0) exit
      total = last - first
      if (w < 16) w = 16
      printf "\nSteps and their wall times, in the order they began:\n"
      for (i = 1; i <= NR; ++i) printf "  %-" w "s  %7.1f s\n", name[i], ms[i] / 1000
      printf "  %-" w "s  %7.1f s  (%d min %02d s)\n", "total, wall time", total / 1000, int(total / 60000), int(total / 1000) % 60
    }'
}
