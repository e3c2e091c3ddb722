#!/usr/bin/env bash
# Checks the formatting, then builds and runs every test: the native suites
# (unit, end-to-end, the user guide's examples, the installation and the
# example site in a browser), the unit suites once more under AddressSanitizer
# and UndefinedBehaviorSanitizer, a Release build of the program for both hosts
# (compiled only), about a minute of fuzzing of the whole build
# (scripts/fuzz.sh), and the Windows build's suites under Wine when the cross
# compiler and Wine are present.
# Warnings are errors in all of these builds.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-2}

# Ninja for a new build folder when it is installed; an existing folder keeps
# the generator it was made with (the README's example build may have made
# out/ with CMake's default one).
gen() {
  if [[ ! -f "$1/CMakeCache.txt" ]] && command -v ninja >/dev/null; then echo "-GNinja"; fi
}

echo "== formatting"
scripts/format.sh

echo "== native build and tests"
cmake -S . -B out $(gen out) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_WERROR=ON >/dev/null
cmake --build out -j"$jobs"
ctest --test-dir out --output-on-failure --timeout 900

echo "== unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B out-asan $(gen out-asan) -DCMAKE_BUILD_TYPE=Debug -DQS_SANITIZE=ON \
  -DQS_WERROR=ON >/dev/null
cmake --build out-asan -j"$jobs"
ctest --test-dir out-asan --output-on-failure --timeout 900 -E '^e2e'

echo "== Release build (compiled only)"
cmake -S . -B out-release $(gen out-release) -DCMAKE_BUILD_TYPE=Release -DQS_TESTS=OFF \
  -DQS_WERROR=ON >/dev/null
cmake --build out-release -j"$jobs"
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  cmake -S . -B out-win-release $(gen out-win-release) -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DQS_TESTS=OFF -DQS_WERROR=ON >/dev/null
  cmake --build out-win-release -j"$jobs"
else
  echo "Windows Release build skipped: x86_64-w64-mingw32-g++ not found"
fi

echo "== fuzzing the whole build under the sanitizers"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== Windows build under Wine"
scripts/test-windows.sh out-win out
