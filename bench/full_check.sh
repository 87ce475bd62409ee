#!/usr/bin/env bash
# The full and fast checks against the competitors a shell offers, on one warm tree in /tmp:
#   - full check vs two md5sum processes over size-balanced halves of the file list   (target >= 1.0)
#   - full check throughput vs the two-core MD5 limit of `openssl speed -multi 2 md5`  (target >= 0.9)
#   - fast check of the ~20 000 files vs the full check of the same tree              (target >= 20)
#   - peak anonymous memory of the process during the full check                      (target <= 100 MB)
# The tree (1.9 GiB: eight zip archives of 96 and 384 MiB and 19 992 files of 256 bytes to 4 KiB) is made once
# and kept in /tmp/kr-bench-check-1.9g; delete it to make a new one.
#   bench/full_check.sh [BUILD_DIR]     (BUILD_DIR holds bench/bench_full_check and krtool; default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
TREE=/tmp/kr-bench-check-1.9g
BENCH="$BUILD/bench/bench_full_check"
KRTOOL="$BUILD/tools/krtool/krtool"

"$ROOT/bench/lib/check_tree.sh" "$TREE" "$KRTOOL"

LIST=$(mktemp)
trap 'rm -f "$LIST" "$LIST".*' EXIT
find "$TREE/data" -type f -printf '%s\t%p\n' | sort -rn >"$LIST"
TOTAL=$(awk -F'\t' '{s += $1} END {print s}' "$LIST")
FILES=$(wc -l <"$LIST")
# Size-balanced halves: largest first, each file to the lighter half.
awk -F'\t' -v a="$LIST.a" -v b="$LIST.b" '{ if (sa <= sb) { print $2 > a; sa += $1 } else { print $2 > b; sb += $1 } }' "$LIST"
# Warm the page cache.
cat "$LIST.a" "$LIST.b" | tr '\n' '\0' | xargs -0 cat >/dev/null
cat "$LIST.a" "$LIST.b" | tr '\n' '\0' | xargs -0 cat >/dev/null

# Three rounds, each running every contender once; the best time of each counts, which keeps the
# comparison fair on a machine shared with other work.
seconds() { python3 -c 'import time; print(time.monotonic())'; }
MD5SUM_TIMES=() OPENSSL_RATES=() JSONS=()
for round in 1 2 3; do
  T0=$(seconds)
  tr '\n' '\0' <"$LIST.a" | xargs -0 md5sum >/dev/null &
  tr '\n' '\0' <"$LIST.b" | xargs -0 md5sum >/dev/null &
  wait
  T1=$(seconds)
  MD5SUM_TIMES+=("$(python3 -c "print($T1 - $T0)")")
  # The last column of openssl's md5 line is the rate on 16384-byte blocks, in thousands of bytes per second.
  OPENSSL_RATES+=("$(openssl speed -multi 2 -seconds 2 -bytes 16384 md5 2>/dev/null | awk '$1 == "md5" {print $NF}' | tr -d k)")
  JSONS+=("$("$BENCH" --tree="$TREE" --benchmark_format=json 2>/dev/null | tr -d '\n')")
done
JSON=$(printf '%s\n' "${JSONS[@]}")
MD5SUM=$(printf '%s\n' "${MD5SUM_TIMES[@]}" | sort -g | head -1)
OPENSSL_KBPS=$(printf '%s\n' "${OPENSSL_RATES[@]}" | sort -g | tail -1)

python3 - "$JSON" "$TOTAL" "$FILES" "$MD5SUM" "$OPENSSL_KBPS" <<'PY'
import json, sys
rounds = [{b["name"].split("/")[0]: b for b in json.loads(line)["benchmarks"]} for line in sys.argv[1].splitlines()]
total, files, md5sum, openssl = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]) * 1000
full = min(r["BM_FullCheck"]["real_time"] for r in rounds) / 1000
fast = min(r["BM_FastCheck"]["real_time"] for r in rounds) / 1000
anon = max(r["BM_FullCheck"]["anon_peak_MB"] for r in rounds)
limit = total / openssl
print(f"tree: {files} files, {total / 1e9:.2f} GB (warm)")
print(f"full check {full:.3f} s ({total / full / 1e6:.0f} MB/s); two md5sum {md5sum:.3f} s; "
      f"openssl two-core MD5 limit {limit:.3f} s ({openssl / 1e6:.0f} MB/s); fast check {fast * 1000:.1f} ms")
print(f"full check vs two md5sum:        {md5sum / full:5.2f}x  (target >= 1.0)")
print(f"full check vs openssl MD5 limit: {limit / full:5.2f}   (target >= 0.9)")
print(f"fast check vs full check:        {full / fast:5.1f}x  (target >= 20)")
print(f"full check peak anonymous memory: {anon:.1f} MB  (target <= 100)")
PY
