#!/usr/bin/env bash
# Makes the zip for Windows users: the installation of the MinGW-w64 build
# (cmake --install): quernstow.exe, linked statically so that it runs alone,
# the folders projs, build and cache, the folders curl and pandoc with a note
# on the program each one expects, the user guide and the example site.
#
# Usage: scripts/package-windows.sh [WINBUILD [DIST]]
#   WINBUILD  folder of the cross build (default out-win; configured when new)
#   DIST      where the zip is written (default dist)
# Environment: JOBS (parallel build jobs, default 2), QS_VERSION (default
# 0.5.8, the program's version).
# Result: DIST/quernstow-VERSION-win64.zip holding one folder quernstow\.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

winbuild=${1:-out-win}
dist=${2:-dist}
jobs=${JOBS:-2}
version=${QS_VERSION:-0.5.8}

for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-strip zip cmake; do
  command -v "$tool" >/dev/null || { echo "package-windows: $tool not found" >&2; exit 1; }
done
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

# The same settings as scripts/test-windows.sh, so that both can share the
# folder; the debugging information is stripped from the copy in the zip.
if [[ ! -f "$winbuild/CMakeCache.txt" ]]; then
  cmake -S . -B "$winbuild" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
grep -q '^CMAKE_TOOLCHAIN_FILE.*mingw-w64.cmake' "$winbuild/CMakeCache.txt" || {
  echo "package-windows: $winbuild is not a MinGW-w64 cross build" >&2
  exit 1
}
cmake --build "$winbuild" -j"$jobs" --target quernstow

mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/qs-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
top=$stage/quernstow

# The installation of the cross build: quernstow.exe, projs, build, cache,
# curl and pandoc with a note on the program each one expects, the guide in
# docs and the example site (example.txt beside the program, its sources in
# projs), so that "quernstow example.txt" builds it.
cmake --install "$winbuild" --prefix "$top" >/dev/null
x86_64-w64-mingw32-strip "$top/quernstow.exe"

zipfile=$dist/quernstow-$version-win64.zip
rm -f "$zipfile"
(cd "$stage" && zip -q -r -X "$zipfile" quernstow)
echo "Wrote $zipfile"
