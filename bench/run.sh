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
# Driver scripts with no benchmark binary of their own compare whole programs (krtool against others).
for script in "$ROOT"/bench/*.sh; do
  name="$(basename "$script" .sh)"
  [ "$name" = run ] || [ -e "$BUILD/bench/bench_$name" ] && continue
  echo "== $name"
  "$script" "$BUILD"
done
