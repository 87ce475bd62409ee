#!/usr/bin/env bash
# The launcher's main loop under its heaviest work: bench_main_loop runs the full check of the benchmarks'
# 1.9 GiB tree (bench/lib/check_tree.sh, shared with full_check.sh) and a 512 MiB download from an nginx web
# seed at once, with a 10 ms timeout on the main loop; it prints the worst and the 99th-percentile lateness
# (target: worst <= 50 ms). The download's data is made once in /tmp/kr-bench-main-loop; the download goes
# to /tmp and is removed after.
#   bench/main_loop.sh [BUILD_DIR [--only=check|download]]   (BUILD_DIR holds bench/bench_main_loop and krtool;
#   default build-bench; --only runs one of the two, to tell which holds the loop)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
KRTOOL="$BUILD/tools/krtool/krtool"
TREE=/tmp/kr-bench-check-1.9g
DATA=/tmp/kr-bench-main-loop
WORK="$(mktemp -d /tmp/kr-bench-main-loop-run.XXXXXX)"

. "$ROOT/bench/lib/common.sh"

"$ROOT/bench/lib/check_tree.sh" "$TREE" "$KRTOOL"
if [ ! -f "$DATA/www/Download/part1.bin" ]; then
  echo "making 512 MiB of data in $DATA ..." >&2
  rm -rf "$DATA"
  mkdir -p "$DATA/www/Download"
  for f in part0.bin part1.bin; do head -c $((256 << 20)) /dev/urandom >"$DATA/www/Download/$f"; done
fi

start_nginx
"$KRTOOL" torrent make "$DATA/www/Download" "$WORK/download.torrent" --webseed "http://127.0.0.1:$NGINX_PORT/" >/dev/null

mkdir -p "$WORK/out"
echo "full check and download at once; load: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
"$BUILD/bench/bench_main_loop" --tree="$TREE" --torrent="$WORK/download.torrent" --out="$WORK/out" "${@:2}"
[ "${2:-}" = --only=check ] || cmp -s "$WORK/out/Download/part1.bin" "$DATA/www/Download/part1.bin" || { echo "the download differs" >&2; exit 1; }
