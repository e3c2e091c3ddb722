#!/usr/bin/env bash
# Builds the Windows version with MinGW-w64 and runs its suites under Wine:
# the unit tests through ctest (the toolchain file names Wine as the
# emulator), then the native end-to-end driver against the Windows
# quernstow.exe and the Windows test helper.
#
# Usage: scripts/test-windows.sh [WINBUILD [NATIVE]]
#   WINBUILD  folder of the cross build (default out-win)
#   NATIVE    the native build folder (default out; its e2e_tests target is
#             built there first), or the path of an e2e_tests program.
# Environment: JOBS (parallel build jobs, default 2), WINEPREFIX (a Wine
# prefix to reuse; a temporary one is made and removed otherwise),
# QS_WINE_TIMEOUT (seconds for each unit-test program, default 600).
# Prints "Windows suite skipped: <reason>" and exits 0 when the cross
# compiler or Wine is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

winbuild=${1:-out-win}
native=${2:-out}
jobs=${JOBS:-2}
unit_timeout=${QS_WINE_TIMEOUT:-600}

skip() {
  echo "Windows suite skipped: $1"
  exit 0
}
command -v x86_64-w64-mingw32-g++ >/dev/null || skip "x86_64-w64-mingw32-g++ not found"
command -v timeout >/dev/null || skip "timeout not found"
# Wine's launcher: "wine" from the wine package, or the 64-bit loader that
# the wine64 package alone installs.
findtool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null; then command -v "$name"; return 0; fi
    if [[ -x "/usr/lib/wine/$name" ]]; then echo "/usr/lib/wine/$name"; return 0; fi
  done
  return 1
}
wine=$(findtool wine wine64) || skip "wine not found"
wineserver=$(findtool wineserver wineserver64) || skip "wineserver not found"

# Ninja for a new build folder when it is installed; an existing folder keeps
# the generator it was made with.
gen() {
  if [[ ! -f "$1/CMakeCache.txt" ]] && command -v ninja >/dev/null; then echo "-GNinja"; fi
}

# Runs one test program (the command in "$@") and takes it as passed only
# when it exits with 0, reaches the summary and reports no failure: Wine does
# not always pass a crashed program's status on. Wine on a loaded machine now
# and then fails to start a child process, and says nothing about it; so when
# at most three tests fail, those are run once more by themselves, and pass
# only if they pass then. Their names are printed either way.
passes() {
  local log=$1 status=$2
  [[ $status == 0 ]] && grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.' "$log" &&
    ! grep -Eq '^\[  FAILED  \]|Unhandled exception|Unhandled page fault' "$log"
}
run_gtest() {
  local log status=0 failed
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  if passes "$log" "$status"; then rm -f "$log"; return 0; fi
  # "[  FAILED  ] Suite.Name (12 ms)" or, in the summary, "[  FAILED  ]
  # Suite.Name" with ", where GetParam() = ..." for parameterized tests.
  failed=$(sed -nE 's/^\[  FAILED  \] ([A-Za-z0-9_]+(\/[A-Za-z0-9_]+)?\.[A-Za-z0-9_]+(\/[A-Za-z0-9_]+)?)([ ,].*)?$/\1/p' "$log" |
    sort -u | paste -sd: -)
  rm -f "$log"
  local count
  count=$(tr ':' '\n' <<<"$failed" | grep -c . || true)
  if [[ -z $failed || $count -gt 3 ]]; then
    echo "== failed (status $status): $*" >&2
    return 1
  fi
  echo "== running again under Wine, by themselves: $failed"
  log=$(mktemp)
  status=0
  "$@" --gtest_filter="$failed" >"$log" 2>&1 || status=$?
  cat "$log"
  if passes "$log" "$status"; then
    rm -f "$log"
    echo "== passed when run again under Wine: $failed"
    return 0
  fi
  rm -f "$log"
  echo "== failed again under Wine: $failed" >&2
  return 1
}

# A private Wine prefix, so that no user setting changes the results and
# nothing outside a temporary folder is written.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
made_prefix=""
if [[ -z "${WINEPREFIX:-}" ]]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qs-wine.XXXXXX")
  made_prefix=$WINEPREFIX
fi
export WINEPREFIX

cleanup() {
  # Stops the Wine server of the prefix made here (no other), then removes it.
  if [[ -n "$made_prefix" ]]; then
    timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
    timeout 30 "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$made_prefix"
  fi
}
trap cleanup EXIT
trap "exit 130" INT TERM

echo "== Windows cross build in $winbuild"
cmake -S . -B "$winbuild" $(gen "$winbuild") -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_WINE="$wine" -DQS_WERROR=ON >/dev/null
cmake --build "$winbuild" -j"$jobs"

echo "== starting Wine (prefix $WINEPREFIX)"
# Keeps one Wine server for the whole run instead of one per program.
if [[ -n "$made_prefix" ]]; then timeout 10 "$wineserver" -p >/dev/null 2>&1 || true; fi
if ! timeout 600 "$wine" wineboot -i >/dev/null 2>&1; then
  echo "wineboot failed or timed out" >&2
  exit 1
fi

echo "== unit tests under Wine"
for program in "$winbuild"/*_tests.exe; do
  echo "== $(basename "$program")"
  (cd "$winbuild" && run_gtest timeout -k 10 "$unit_timeout" "$wine" "./$(basename "$program")")
done

echo "== end-to-end suite under Wine"
if [[ -f "$native" && -x "$native" ]]; then
  e2e=$native
else
  # The native build folder: configured when new, and e2e_tests brought up
  # to date (nothing to do after scripts/test.sh has built it).
  [[ -f "$native/CMakeCache.txt" ]] || cmake -S . -B "$native" $(gen "$native") -DQS_WERROR=ON >/dev/null
  cmake --build "$native" -j"$jobs" --target e2e_tests
  e2e=$native/tests/e2e_tests
fi
exe=$winbuild/quernstow.exe
helper=$winbuild/tests/qs_testhelper.exe
[[ -f "$exe" ]] || { echo "missing $exe" >&2; exit 1; }
[[ -f "$helper" ]] || { echo "missing $helper" >&2; exit 1; }

QS_LAUNCHER="$wine" QS_DRIVE=Z \
  QS_E2E_EXE="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")" \
  QS_E2E_HELPER="$(cd "$(dirname "$helper")" && pwd)/$(basename "$helper")" \
  run_gtest timeout -k 10 3600 "$e2e"
echo "== Windows suite passed"
