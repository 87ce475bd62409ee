#!/usr/bin/env bash
# Patches against the tools a publisher could use instead, on one pair of trees in /tmp:
#   - size of `krtool patch make` vs `zstd -19 --long=31 --patch-from` run per changed file (new files:
#     `zstd -19 --long=31`)                                                              (target <= 1.05)
#   - the same vs `xdelta3 -9` per changed file                                          (reported)
#   - apply time of the patch tool (verifying every file as it writes, then the journalled commit) vs
#     `zstd -d --patch-from` per file followed by `md5sum` of the results               (target <= 1.0)
#   - peak resident memory of the tool vs 2x the largest file + 64 MiB                   (target: below)
# ROUNDS=N sets the number of apply rounds (default 3). One run took 14 minutes on this 2-core machine under
# load ~7 with the trees made (making them adds about 3).
# The trees (512 MiB of incompressible data in 32 files, as game packs are; 18 files changed by rewritten,
# inserted and removed regions and 2 new files, about 96 MiB of new data) are made once and kept in
# /tmp/kr-bench-patch; delete it to make new ones. Half the ~1 GiB tree one would rather measure, so that
# the whole run (three level-19 compressors over every changed file) ends within about 15 minutes on two
# cores; the ratios do not depend on the tree's size, only on the files' content.
#   bench/patch.sh [BUILD_DIR]     (BUILD_DIR holds krtool and bin/DudeVuvodud.exe; default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build-bench}" && pwd)"
WORK=/tmp/kr-bench-patch
KRTOOL="$BUILD/tools/krtool/krtool"
TOOL="$BUILD/bin/DudeVuvodud.exe"
KEY="$ROOT/tests/keys/dev.key.der"

if [ ! -f "$WORK/new/Profiles/game.version" ]; then
  echo "making the trees in $WORK ..." >&2
  rm -rf "$WORK"
  python3 - "$WORK" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(11)
def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
for i in range(32):
    size = (12 + (i % 5) * 2) << 20           # 12 to 20 MiB
    old = os.urandom(size)
    put(f"{work}/old/data/pack{i:02d}.pak", old)
    new = bytearray(old)
    if i % 2 == 0:                            # 16 files: a rewritten region and an inserted one
        at = rng.randrange(0, size - (3 << 20))
        new[at:at + (2 << 20)] = os.urandom(2 << 20)
        at = rng.randrange(0, size)
        new[at:at] = os.urandom(1 << 20)
    if i in (1, 3):                           # 2 files lose a region
        at = rng.randrange(0, size - (4 << 20))
        del new[at:at + (4 << 20)]
    put(f"{work}/new/data/pack{i:02d}.pak", bytes(new))
for i in range(2):                            # 2 new files
    put(f"{work}/new/data/added{i}.pak", os.urandom(24 << 20))
PY
  "$KRTOOL" version make "$WORK/old" 1.0.0 "$KEY" "$WORK/old/Profiles/game.version" >&2
  "$KRTOOL" version make "$WORK/new" 1.0.1 "$KEY" "$WORK/new/Profiles/game.version" >&2
fi

seconds() { python3 -c 'import time; print(time.monotonic())'; }
ratio() { python3 -c "print(f'{$1 / $2:.3f}')"; }
elapsed() { python3 -c "import time; print(f'{time.monotonic() - $1:.0f} s')"; }

START=$(seconds)
echo "making the patch with krtool (level 19) ..." >&2
rm -rf "$WORK/patch" "$WORK/zstd" "$WORK/xdelta"
"$KRTOOL" patch make "$WORK/old" "$WORK/new" "$WORK/patch/KR_Patch_1.0.0_1.0.1_.patch" --from 1.0.0 --to 1.0.1 \
  --key "$KEY" --tool "$TOOL" >&2
PATCH_SIZE=$(stat -c %s "$WORK/patch/KR_Patch_1.0.0_1.0.1_.patch/KR_Patch_1.0.0_1.0.1_0.patch")

echo "  $(elapsed "$START")" >&2
echo "making the competitors' patches ..." >&2
mkdir -p "$WORK/zstd" "$WORK/xdelta"
CHANGED=()
for new in "$WORK"/new/data/*; do
  name=$(basename "$new")
  old="$WORK/old/data/$name"
  # The two competitors side by side (their sizes count here, not their time).
  if [ -f "$old" ]; then
    cmp -s "$old" "$new" && continue
    zstd -q -19 --long=31 --patch-from="$old" "$new" -o "$WORK/zstd/$name.zst" 2>/dev/null &
    xdelta3 -9 -e -f -s "$old" "$new" "$WORK/xdelta/$name.vcdiff" &
  else
    zstd -q -19 --long=31 "$new" -o "$WORK/zstd/$name.zst" &
    xdelta3 -9 -e -f "$new" "$WORK/xdelta/$name.vcdiff" &
  fi
  wait
  CHANGED+=("$name")
done
ZSTD_SIZE=$(cat "$WORK"/zstd/* | wc -c)
XDELTA_SIZE=$(cat "$WORK"/xdelta/* | wc -c)

echo "  $(elapsed "$START")" >&2
# Apply: three rounds, each contender once per round on a fresh copy of the old tree; the best time counts.
TOOL_TIMES=() ZSTD_TIMES=() PEAK_KB=0
for round in $(seq "${ROUNDS:-3}"); do
  rm -rf "$WORK/game" && cp -a "$WORK/old" "$WORK/game" && mkdir -p "$WORK/game/Patches" "$WORK/game/bin"
  printf '<?xml version="1.0" ?>\n<Base>\n\t<format>multi</format>\n\t<patches>\n\t\t<Item>\n\t\t\t<version>1.0.1</version>\n\t\t\t<gameVersionFile>%s</gameVersionFile>\n\t\t\t<patchFile>%s</patchFile>\n\t\t</Item>\n\t</patches>\n</Base>\n' \
    "$WORK/patch/KR_Patch_1.0.0_1.0.1_.patch/game.version" \
    "$WORK/patch/KR_Patch_1.0.0_1.0.1_.patch/KR_Patch_1.0.0_1.0.1_0.patch" >"$WORK/game/Patches/patching.cmd"
  cat "$WORK"/game/data/* "$WORK"/patch/*/*.patch >/dev/null   # warm, as for the competitor
  T0=$(seconds)
  env -u DISPLAY /usr/bin/time -f '%M' -o "$WORK/peak" "$TOOL" "$WORK/game/Patches/patching.cmd" -nolaunch 2>/dev/null
  TOOL_TIMES+=("$(python3 -c "print($(seconds) - $T0)")")
  PEAK=$(cat "$WORK/peak"); [ "$PEAK" -gt "$PEAK_KB" ] && PEAK_KB=$PEAK
  "$KRTOOL" check full "$WORK/game" >/dev/null

  rm -rf "$WORK/out" && mkdir -p "$WORK/out"
  cat "$WORK"/old/data/* "$WORK"/zstd/* >/dev/null
  T0=$(seconds)
  for name in "${CHANGED[@]}"; do
    if [ -f "$WORK/old/data/$name" ]; then
      zstd -q -d --long=31 --patch-from="$WORK/old/data/$name" "$WORK/zstd/$name.zst" -o "$WORK/out/$name"
    else
      zstd -q -d --long=31 "$WORK/zstd/$name.zst" -o "$WORK/out/$name"
    fi
  done
  (cd "$WORK/out" && md5sum -- * >/dev/null)
  ZSTD_TIMES+=("$(python3 -c "print($(seconds) - $T0)")")
done
best() { printf '%s\n' "$@" | sort -g | head -1; }
TOOL_TIME=$(best "${TOOL_TIMES[@]}")
ZSTD_TIME=$(best "${ZSTD_TIMES[@]}")
LARGEST=$(find "$WORK/old/data" "$WORK/new/data" -type f -printf '%s\n' | sort -n | tail -1)
LIMIT_KB=$(( (2 * LARGEST + (64 << 20)) / 1024 ))

echo "patch size: krtool $PATCH_SIZE bytes, zstd --patch-from $ZSTD_SIZE, xdelta3 -9 $XDELTA_SIZE"
echo "krtool / zstd --patch-from size: $(ratio "$PATCH_SIZE" "$ZSTD_SIZE")   (target <= 1.05)"
echo "krtool / xdelta3 -9 size: $(ratio "$PATCH_SIZE" "$XDELTA_SIZE")   (reported)"
echo "apply: tool ${TOOL_TIME}s, zstd -d --patch-from + md5sum ${ZSTD_TIME}s"
echo "tool / (zstd -d + md5sum) time: $(ratio "$TOOL_TIME" "$ZSTD_TIME")   (target <= 1.0)"
echo "tool peak memory: $((PEAK_KB / 1024)) MiB, limit 2x largest file + 64 MiB = $((LIMIT_KB / 1024)) MiB"
