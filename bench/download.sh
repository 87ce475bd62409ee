#!/usr/bin/env bash
# Downloads of a 512 MiB torrent (four 128 MiB files) on this machine, against the competitors:
#   - krtool download from a local aria2c seeder vs aria2c downloading the same torrent from the same
#     seeder (it learns the seeder from a tracker answer that nginx serves)           (target >= 1.0)
#   - krtool download from an nginx web seed alone vs aria2c downloading the same torrent from the same
#     web seed with no peers: the best verifying BitTorrent client on the same work     (target >= 1.0)
#   - the same against curl fetching the same files from the same nginx: the raw copy, the physical
#     ceiling (no target), and against curl followed by sha1sum, a fetch that verifies (no target)
# A ratio is the competitor's time over krtool's: above 1 krtool is faster. The data is made once in
# /tmp/kr-bench-download (delete it to make new data); the downloads go to /tmp and are removed after.
#   bench/download.sh [BUILD_DIR]     (BUILD_DIR holds tools/krtool/krtool; default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
KRTOOL="$BUILD/tools/krtool/krtool"
DATA=/tmp/kr-bench-download
WORK="$(mktemp -d /tmp/kr-bench-download-run.XXXXXX)"
FILES=(part0.bin part1.bin part2.bin part3.bin)

. "$ROOT/bench/lib/common.sh"

if [ ! -f "$DATA/www/Bench/${FILES[3]}" ]; then
  echo "making 512 MiB of data in $DATA ..." >&2
  rm -rf "$DATA"
  mkdir -p "$DATA/www/Bench"
  for f in "${FILES[@]}"; do head -c $((128 << 20)) /dev/urandom > "$DATA/www/Bench/$f"; done
fi

# nginx serves the content (the web seed) and the tracker's answer.
start_nginx

# Two torrents of the same content: one with the tracker (the peer run), one with the web seed.
"$KRTOOL" torrent make "$DATA/www/Bench" "$WORK/peer.torrent" --v1 >/dev/null
"$KRTOOL" torrent make "$DATA/www/Bench" "$WORK/webseed.torrent" --v1 --webseed "http://127.0.0.1:$NGINX_PORT/" >/dev/null
SEED_PORT=$(free_port)
python3 - "$WORK/peer.torrent" "http://127.0.0.1:$NGINX_PORT/announce" "$DATA/www/announce" "$SEED_PORT" <<'PY'
import sys
torrent, url, answer, port = sys.argv[1], sys.argv[2].encode(), sys.argv[3], sys.argv[4]
data = open(torrent, "rb").read()
# "announce" sorts before every other key of the torrent: it goes first; the info hash does not change.
open(torrent, "wb").write(b"d8:announce%d:%s" % (len(url), url) + data[1:])
open(answer, "wb").write(b"d8:intervali1800e5:peersld2:ip9:127.0.0.14:porti%see" % port.encode() + b"ee")
PY

ARIA2=(aria2c --enable-dht=false --enable-dht6=false --bt-enable-lpd=false --enable-peer-exchange=false
       --console-log-level=error --summary-interval=0 --file-allocation=none)
echo "aria2c checks the seeder's data ..." >&2
"${ARIA2[@]}" --listen-port="$SEED_PORT" --check-integrity=true --seed-ratio=0.0 --bt-tracker-interval=1800 \
  --dir="$DATA/www" "$WORK/peer.torrent" >"$WORK/seeder.log" 2>&1 &
PIDS+=($!)
wait_port "$SEED_PORT"
# The seeder listens before it has checked its data; it seeds once the check is done.
sleep 8

echo "krtool download from the aria2c seeder ..." >&2
KR_PEER=$(seconds "$KRTOOL" download "$WORK/peer.torrent" "$WORK/kr-peer" --local --peer "127.0.0.1:$SEED_PORT")
cmp -s "$WORK/kr-peer/Bench/${FILES[3]}" "$DATA/www/Bench/${FILES[3]}" || { echo "krtool's download differs" >&2; exit 1; }
rm -rf "$WORK/kr-peer"
echo "aria2c download from the aria2c seeder ..." >&2
ARIA_PEER=$(seconds "${ARIA2[@]}" --listen-port="$(free_port)" --seed-time=0 --dir="$WORK/aria2-peer" "$WORK/peer.torrent")
cmp -s "$WORK/aria2-peer/Bench/${FILES[3]}" "$DATA/www/Bench/${FILES[3]}" || { echo "aria2c's download differs" >&2; exit 1; }
rm -rf "$WORK/aria2-peer"

echo "krtool download from the web seed ..." >&2
KR_WEB=$(seconds "$KRTOOL" download "$WORK/webseed.torrent" "$WORK/kr-web" --local)
cmp -s "$WORK/kr-web/Bench/${FILES[3]}" "$DATA/www/Bench/${FILES[3]}" || { echo "krtool's download differs" >&2; exit 1; }
rm -rf "$WORK/kr-web"
echo "aria2c download from the web seed ..." >&2
ARIA_WEB=$(seconds "${ARIA2[@]}" --listen-port="$(free_port)" --seed-time=0 --dir="$WORK/aria2-web" "$WORK/webseed.torrent")
cmp -s "$WORK/aria2-web/Bench/${FILES[3]}" "$DATA/www/Bench/${FILES[3]}" || { echo "aria2c's download differs" >&2; exit 1; }
rm -rf "$WORK/aria2-web"
echo "curl from the same nginx ..." >&2
mkdir -p "$WORK/curl"
CURL_ARGS=()
for f in "${FILES[@]}"; do CURL_ARGS+=(-o "$WORK/curl/$f" "http://127.0.0.1:$NGINX_PORT/Bench/$f"); done
CURL_WEB=$(seconds curl -sf "${CURL_ARGS[@]}")
rm -rf "$WORK/curl"
mkdir -p "$WORK/curl"
verified_fetch() { curl -sf "${CURL_ARGS[@]}" && sha1sum "$WORK"/curl/*; }
CURL_SHA1=$(seconds verified_fetch)
rm -rf "$WORK/curl"

printf 'peer:    krtool %6.2f s   aria2c %6.2f s   ratio %.2f  (target >= 1.0)\n' "$KR_PEER" "$ARIA_PEER" \
  "$(ratio "$ARIA_PEER" "$KR_PEER")"
printf 'webseed: krtool %6.2f s   aria2c %6.2f s   ratio %.2f  (target >= 1.0)\n' "$KR_WEB" "$ARIA_WEB" \
  "$(ratio "$ARIA_WEB" "$KR_WEB")"
printf 'webseed: krtool %6.2f s   curl   %6.2f s   ratio %.2f  (the raw copy: the ceiling; no target)\n' "$KR_WEB" \
  "$CURL_WEB" "$(ratio "$CURL_WEB" "$KR_WEB")"
printf 'webseed: krtool %6.2f s   curl+sha1sum %6.2f s   ratio %.2f  (verifying fetch; no target)\n' "$KR_WEB" \
  "$CURL_SHA1" "$(ratio "$CURL_SHA1" "$KR_WEB")"
