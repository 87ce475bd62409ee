#!/usr/bin/env bash
# Repair of 1% of the files of a 1 GiB installation (10 of 1000 files of 1 MiB) with krtool repair, from the
# repair package's nginx web seed alone, against curl fetching just those files from the same nginx:
#   - time of the repair's download and application (the steps krtool repair times; its two full checks of
#     the whole installation are left out) vs curl's fetch                          (target >= 0.8)
#   - bytes nginx sent for the repair vs the bytes of the damaged files           (target <= 1.1 plus one
#     piece per file)
# A time ratio is curl's time over krtool's: above 1 krtool is faster. The release is made once in
# /tmp/kr-bench-repair (delete it to make a new one); the installation is a hard-linked copy of it, and the
# damaged files are new files, so the release itself is never touched.
#   bench/repair.sh [BUILD_DIR]     (BUILD_DIR holds tools/krtool/krtool; default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
KRTOOL="$BUILD/tools/krtool/krtool"
KEY="$ROOT/tests/keys/dev.key.der"
DATA=/tmp/kr-bench-repair
WORK="$(mktemp -d /tmp/kr-bench-repair-run.XXXXXX)"
FILES=1000
DAMAGED=10

. "$ROOT/bench/lib/common.sh"

if [ ! -f "$DATA/www/patch/repair/game.version" ]; then
  echo "making a 1 GiB release in $DATA ..." >&2
  rm -rf "$DATA"
  mkdir -p "$DATA/www/seed/1.0.3/data" "$DATA/www/patch/repair"
  for i in $(seq 0 $((FILES - 1))); do head -c $((1 << 20)) /dev/urandom > "$DATA/www/seed/1.0.3/data/f$i.pak"; done
  "$KRTOOL" version make "$DATA/www/seed/1.0.3" 1.0.3 "$KEY" "$DATA/www/patch/repair/game.version" >/dev/null
fi

start_nginx
URL="http://127.0.0.1:$NGINX_PORT"

# The server's documents for this port: the repair torrent with its web seed, the launcher's torrent, history.
"$KRTOOL" torrent make "$DATA/www/seed/1.0.3" "$WORK/repair.torrent" --v1 --webseed "$URL/seed/" >/dev/null
mkdir -p "$WORK/www-patch"
cp "$WORK/repair.torrent" "$DATA/www/patch/repair/1.0.3.torrent"
mkdir -p "$WORK/launcher/Launcher" && echo launcher > "$WORK/launcher/Launcher/Launcher.exe"
"$KRTOOL" torrent make "$WORK/launcher/Launcher" "$DATA/www/patch/Launcher.torrent" --v1 >/dev/null
cat > "$WORK/history.json" <<JSON
{ "ripTorrentFile": "repair/1.0.3.torrent", "versionFile": "repair/game.version", "versions": [ { "versionNumber": "1.0.3" } ] }
JSON
"$KRTOOL" doc make PatchesTree "$WORK/history.json" "$DATA/www/patch/PatchesHistory.xdb" >/dev/null

# The installation: the release hard-linked, its version file, its launcher settings; 1% of its files damaged.
GAME="$WORK/game"
cp -al "$DATA/www/seed/1.0.3" "$GAME"
mkdir -p "$GAME/Profiles"
cp "$DATA/www/patch/repair/game.version" "$GAME/Profiles/game.version"
printf 'hostIP = "127.0.0.1"\nhostPath = "/patch/"\nhostPort = %s\ntorrentLocalOnly = true\n' "$NGINX_PORT" \
  > "$GAME/Profiles/Launcher.cfg"
CURL_ARGS=()
for i in $(seq 0 $((DAMAGED - 1))); do
  f="data/f$((i * FILES / DAMAGED)).pak"
  rm "$GAME/$f" && head -c $((1 << 20)) /dev/zero > "$GAME/$f"
  CURL_ARGS+=(-o "$WORK/curl/$f" "$URL/seed/1.0.3/$f")
done
cat "$DATA/www/seed/1.0.3"/data/*.pak > /dev/null  # the full checks read a warm page cache, as curl's server does

echo "krtool repair ..." >&2
: > "$WORK/nginx/access.log"
"$KRTOOL" repair "$GAME" > "$WORK/repair.out"
REPAIR=$(awk '/^(download|application)$/ { step = 1; next } step && /took/ { total += $2; step = 0 } END { print total }' \
  "$WORK/repair.out")
FETCHED=$(sent_bytes '^/seed/')
PIECE=$(python3 -c "
import re, sys
data = open(sys.argv[1], 'rb').read()
print(int(re.search(rb'12:piece lengthi(\d+)e', data).group(1)))" "$WORK/repair.torrent")

echo "curl of the same files ..." >&2
mkdir -p "$WORK/curl/data"
CURL=$(seconds curl -sf "${CURL_ARGS[@]}")

DAMAGED_BYTES=$((DAMAGED << 20))
printf 'time:  krtool repair (download + application) %6.2f s   curl %6.2f s   ratio %.2f  (target >= 0.8)\n' \
  "$REPAIR" "$CURL" "$(awk -v a="$CURL" -v b="$REPAIR" 'BEGIN { print a / b }')"
printf 'bytes: fetched %d for %d damaged: %.3f x  (target <= 1.1 x plus one piece of %d per file: %.3f x)\n' \
  "$FETCHED" "$DAMAGED_BYTES" "$(awk -v a="$FETCHED" -v b="$DAMAGED_BYTES" 'BEGIN { print a / b }')" "$PIECE" \
  "$(awk -v b="$DAMAGED_BYTES" -v p="$PIECE" -v n="$DAMAGED" 'BEGIN { print (1.1 * b + n * p) / b }')"
