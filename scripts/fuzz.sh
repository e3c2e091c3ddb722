#!/usr/bin/env bash
# Fuzzes the whole build for the given number of seconds (default 60) under
# AddressSanitizer and UndefinedBehaviorSanitizer: libFuzzer with clang when
# it is installed, otherwise the same target driven by random inputs. The
# target runs from a temporary folder of its own, which it never leaves, and
# starts no child programs. A crash, hang or sanitizer report fails the run
# and leaves the input that caused it in that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${JOBS:-2}
gen=()
[[ ! -f out-fuzz/CMakeCache.txt ]] && command -v ninja >/dev/null && gen=(-G Ninja)

if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B out-fuzz "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQS_SANITIZE=ON -DQS_TESTS=OFF -DQS_FUZZ=ON -DQS_WERROR=ON >/dev/null
  args=()
else
  cmake -S . -B out-fuzz "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQS_SANITIZE=ON -DQS_TESTS=OFF -DQS_FUZZ=ON -DQS_FUZZ_DRIVER=ON -DQS_WERROR=ON >/dev/null
  args=(-random)
fi
cmake --build out-fuzz -j"$jobs" --target build_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/qs-fuzz.XXXXXX")
cp out-fuzz/build_fuzz "$work/"
mkdir "$work/corpus"
cp tests/fuzz/corpus/* "$work/corpus/"
# Standard output (the program's messages) is dropped; libFuzzer reports on
# standard error. Each input has 10 seconds; the whole run a bounded time.
status=0
(cd "$work" && timeout -k 10 $((seconds + 120)) ./build_fuzz "${args[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
  -artifact_prefix="$work/" "$work/corpus" </dev/null 2>"$work/log") || status=$?
tail -n 3 "$work/log"
if [ "$status" -ne 0 ]; then
  echo "fuzzing failed (status $status); see $work/log and the crash input there"
  exit 1
fi
rm -rf "$work"
