#!/usr/bin/env bash
# Builds the builder, the I/O floor and the whole-site benchmark with the
# project's default optimisation in out-bench/, then runs the benchmark.
# Arguments go to the benchmark: --rounds R, --sizes 1000,10000, --big (adds
# 50,000 pages), --work DIR, --no-strace; --incremental measures incremental
# builds and the watch verb instead.
set -euo pipefail
cd "$(dirname "$0")/.."
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S . -B out-bench "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_TESTS=OFF >/dev/null
cmake --build out-bench -j"${JOBS:-2}" --target quernstow qs_floor qs_sitebench >/dev/null
exec out-bench/bench/qs_sitebench --builder out-bench/quernstow --floor out-bench/bench/qs_floor "$@"
