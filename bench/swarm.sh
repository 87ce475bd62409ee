#!/usr/bin/env bash
# A patch day on this machine: N launchers' download jobs (krtool download, each on its own address 127.0.0.x
# so that the library and the tracker see distinct peers, each into its own folder, all started within one
# second) fetch a 256 MiB patch published by krtool release with the nginx web seed and Debian's opentracker.
# For N = 8 and 16:
#   - nginx's bytes sent / patch size      (HTTP for everyone would be N; target <= 2.0 at N=8, <= 2.5 at N=16)
#   - time until the last launcher finishes vs N parallel curl of the same files from the same nginx (report)
#   - every copy verified (krtool's piece hashes, then compared with the published files)
# Then one run at N = 8 with the web seed's bandwidth limited (nginx limit_rate RATE/N per request; nginx answers
# the requests on a launcher's one connection one after the other: the server's RATE shared by the N
# launchers): the swarm's time against N x size / RATE, the time HTTP alone needs. The default RATE, 2 MiB/s,
# gives each launcher a quarter of what a player uploads: a server that the players' patch day outgrows.
# The launchers keep their upload limit (UPLOAD_LIMIT KB/s per launcher, the launcher's default 1024; 0: none).
# Their web seeds serve only what the peers cannot; WEBSEED_ALWAYS=1 keeps them serving beside the peers.
# The release is made once in /tmp/kr-bench-swarm (delete it to make a new one; its torrents name the ports it
# was made with). Copies go to /tmp and are removed after each run (16 x 256 MiB at most at once).
#   bench/swarm.sh [BUILD_DIR]     (BUILD_DIR holds tools/krtool/krtool; default build-bench)
#   env: COUNTS="8 16"  LIMITED_COUNT=8  RATE_MIB=2  UPLOAD_LIMIT=1024  WEBSEED_ALWAYS=
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
KRTOOL="$BUILD/tools/krtool/krtool"
KEY="$ROOT/tests/keys/dev.key.der"
DATA=/tmp/kr-bench-swarm
WORK="$(mktemp -d /tmp/kr-bench-swarm-run.XXXXXX)"
COUNTS=(${COUNTS:-8 16})
LIMITED_COUNT=${LIMITED_COUNT:-8}
RATE_MIB=${RATE_MIB:-2}
UPLOAD_LIMIT=${UPLOAD_LIMIT:-1024}
WEBSEED_FLAGS=()
WEBSEED_MODE="as a fallback"
if [ -n "${WEBSEED_ALWAYS:-}" ]; then WEBSEED_FLAGS=(--webseed-always); WEBSEED_MODE="always on"; fi

. "$ROOT/bench/lib/common.sh"
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }


# The release: 1.0.0 a small tree, 1.0.1 the same with 256 MiB of new data; the patch between them is what
# the launchers fetch. The web seed's and the tracker's ports are part of the torrents, so they are kept.
if [ ! -f "$DATA/ports" ]; then
  echo "making the release in $DATA ..." >&2
  rm -rf "$DATA"
  mkdir -p "$DATA/1.0.0/data" "$DATA/www"
  for i in 0 1 2 3; do head -c $((256 << 10)) /dev/urandom >"$DATA/1.0.0/data/base$i.pak"; done
  cp -a "$DATA/1.0.0" "$DATA/1.0.1"
  for i in 0 1; do head -c $((128 << 20)) /dev/urandom >"$DATA/1.0.1/data/new$i.pak"; done
  echo "$(free_port) $(free_port)" >"$DATA/ports.new"
  read -r web tracker <"$DATA/ports.new"
  for version in 1.0.0 1.0.1; do
    "$KRTOOL" release "$DATA/www" "$DATA/$version" --version "$version" --key "$KEY" \
      --webseed "http://127.0.0.1:$web/" --tracker "http://127.0.0.1:$tracker/announce" --level 1 >/dev/null
  done
  mv "$DATA/ports.new" "$DATA/ports"
fi
read -r NGINX_PORT TRACKER_PORT <"$DATA/ports"
for port in "$NGINX_PORT" "$TRACKER_PORT"; do
  port_free "$port" || { echo "port $port is taken: delete $DATA to make the release anew" >&2; exit 1; }
done
TORRENT=$(ls "$DATA"/www/torrents/*_1.0.0_1.0.1.torrent)
# The torrent's name: its content folder under the server tree.
NAME=$(python3 -c 'import re, sys; d = open(sys.argv[1], "rb").read(); m = re.search(rb"4:name(\d+):", d)
print(d[m.end():m.end() + int(m.group(1))].decode())' "$TORRENT")
PATCH_DIR=$(find "$DATA/www" -type d -name "$NAME" | head -1)
SIZE=$(find "$PATCH_DIR" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
FILES=()
while IFS= read -r f; do FILES+=("${f#"$DATA/www/"}"); done < <(find "$PATCH_DIR" -type f | sort)

# The tracker answers for the release's torrents only (Debian builds opentracker with a whitelist).
mkdir -p "$WORK/tracker"
chmod 755 "$WORK/tracker"
"$KRTOOL" torrent hash "$DATA"/www/torrents/*.torrent >"$WORK/tracker/whitelist.txt"
echo "access.whitelist whitelist.txt" >"$WORK/tracker/opentracker.conf"
opentracker -i 127.0.0.1 -p "$TRACKER_PORT" -P "$TRACKER_PORT" -d "$WORK/tracker" -u nobody \
  -f "$WORK/tracker/opentracker.conf" >"$WORK/tracker.log" 2>&1 &
PIDS+=($!)
wait_port "$TRACKER_PORT"


# Runs N launchers; sets SWARM_SECONDS and SWARM_BYTES; fails when a copy is not whole.
run_swarm() {
  local n="$1" pids=() i status=0
  rm -rf "$WORK/copies"
  mkdir -p "$WORK/copies"
  : >"$WORK/nginx/access.log"
  local start=$EPOCHREALTIME
  for i in $(seq 1 "$n"); do
    "$KRTOOL" download "$TORRENT" "$WORK/copies/$i" --local --listen "127.0.0.$((10 + i))" \
      --upload-limit "$UPLOAD_LIMIT" "${WEBSEED_FLAGS[@]}" >"$WORK/copies/$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "launcher $((i + 1)) failed: $(tail -c 300 "$WORK/copies/$((i + 1)).log")" >&2; status=1; }
  done
  SWARM_SECONDS=$(elapsed "$start" "$EPOCHREALTIME")
  SWARM_BYTES=$(sent_bytes)
  [ "$status" -eq 0 ] || exit 1
  for i in $(seq 1 "$n"); do
    diff -rq "$PATCH_DIR" "$WORK/copies/$i/$NAME" >/dev/null || { echo "copy $i differs" >&2; exit 1; }
  done
  rm -rf "$WORK/copies"
}

# N parallel curl of the same files; sets CURL_SECONDS.
run_curl() {
  local n="$1" pids=() i f
  rm -rf "$WORK/curl"
  local start=$EPOCHREALTIME
  for i in $(seq 1 "$n"); do
    local args=()
    for f in "${FILES[@]}"; do args+=(-o "$WORK/curl/$i/$f" "http://127.0.0.1:$NGINX_PORT/$f"); done
    curl -sf --create-dirs "${args[@]}" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  CURL_SECONDS=$(elapsed "$start" "$EPOCHREALTIME")
  rm -rf "$WORK/curl"
}

echo "patch $NAME: $SIZE bytes; launchers' upload limit ${UPLOAD_LIMIT} KB/s; web seeds $WEBSEED_MODE; load: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
start_nginx ""
for n in "${COUNTS[@]}"; do
  echo "N=$n: launchers ..." >&2
  run_swarm "$n"
  echo "N=$n: curl ..." >&2
  run_curl "$n"
  printf 'N=%-2d web seed sent %.2f x the patch (target <= %s)   last launcher %6.2f s   %d x curl %6.2f s   ratio %s   copies verified\n' \
    "$n" "$(ratio "$SWARM_BYTES" "$SIZE")" "$([ "$n" -le 8 ] && echo 2.0 || echo 2.5)" "$SWARM_SECONDS" "$n" \
    "$CURL_SECONDS" "$(ratio "$CURL_SECONDS" "$SWARM_SECONDS")"
done
stop_nginx

n=$LIMITED_COUNT
per_connection=$(( RATE_MIB * 1024 / n ))
start_nginx "${per_connection}k"
echo "N=$n, web seed limited to $RATE_MIB MiB/s ($per_connection KiB/s per connection): launchers ..." >&2
run_swarm "$n"
http_alone=$(awk -v n="$n" -v s="$SIZE" -v r="$RATE_MIB" 'BEGIN { printf "%.2f", n * s / (r * 1048576) }')
printf 'N=%-2d web seed at %d MiB/s: sent %.2f x the patch   last launcher %6.2f s   N x size / rate %6.2f s   ratio %s\n' \
  "$n" "$RATE_MIB" "$(ratio "$SWARM_BYTES" "$SIZE")" "$SWARM_SECONDS" "$http_alone" "$(ratio "$SWARM_SECONDS" "$http_alone")"
stop_nginx
