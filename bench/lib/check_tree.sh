#!/usr/bin/env bash
# Makes the benchmarks' installation tree once (1.9 GiB: eight zip archives of 96 and 384 MiB and 19 992 files
# of 256 bytes to 4 KiB, with its signed Profiles/game.version) in TREE; an existing tree is kept.
#   bench/lib/check_tree.sh TREE KRTOOL
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TREE="$1"
KRTOOL="$2"
[ -f "$TREE/Profiles/game.version" ] && exit 0
echo "making the tree in $TREE ..." >&2
rm -rf "$TREE"
python3 - "$TREE" <<'PY'
import os, random, sys, zipfile
root = sys.argv[1]
rng = random.Random(7)
# A few large archives, as game packs are: zip files of stored members.
for i, (members, size) in enumerate([(4, 96 << 20)] * 4 + [(2, 48 << 20)] * 4):
    os.makedirs(f"{root}/data/Packs", exist_ok=True)
    with zipfile.ZipFile(f"{root}/data/Packs/pack{i}.pak", "w", zipfile.ZIP_STORED) as pack:
        for m in range(members):
            pack.writestr(f"member{m}.bin", os.urandom(size))
# Many small files: scripts, settings, small textures, in 200 folders.
for i in range(19992):
    folder = f"{root}/data/files{i % 200:03d}"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/file{i}.dat", "wb") as f:
        f.write(os.urandom(rng.randint(256, 4096)))
PY
# The archives are compared by size and quick hash in the fast check, as a publisher marks them (the full
# check verifies every full hash regardless).
"$KRTOOL" version make "$TREE" 1.0.0 "$ROOT/tests/keys/dev.key.der" "$TREE/Profiles/game.version" \
  --quick-only 'data/Packs/*' >&2
