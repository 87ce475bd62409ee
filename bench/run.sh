#!/usr/bin/env bash
# ./kr bench: runs every benchmark built in BUILD_DIR (default build-bench), one after the other. A benchmark
# with a driver script bench/<name>.sh runs through it (the script makes its data and runs the competitors);
# the others run as they are and print their own ratios.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
for binary in "$BUILD"/bench/bench_*; do
  [ -x "$binary" ] || continue
  name="${binary##*/bench_}"
  echo "== $name"
  if [ -x "$ROOT/bench/$name.sh" ]; then
    "$ROOT/bench/$name.sh" "$BUILD"
  else
    "$binary"
  fi
done
