#!/usr/bin/env bash
# The demo: shows, step by step, what the launcher's pieces do, on files it makes itself.
#   tools/demo/run.sh BUILD_DIR      (./kr demo calls it with "build")
# Everything it makes goes into demo-out/ at the top of the tree (ignored by git), remade on every run.
# Each part of the demo is one demo_* function that main calls in order.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:?usage: tools/demo/run.sh BUILD_DIR}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
KRTOOL="$BUILD/tools/krtool/krtool"
OUT="$ROOT/demo-out"

step() { printf '\n== %s\n' "$*"; }
say() { printf '   %s\n' "$*"; }
fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }

# Runs krtool, showing its command line and indenting its output. The demo runs inside demo-out/.
krtool() {
  say "\$ krtool $*"
  "$KRTOOL" "$@" 2>&1 | sed 's/^/     /'
  return "${PIPESTATUS[0]}"
}

demo_signatures() {
  local dir=signatures
  mkdir -p "$dir"
  step "Signatures: a publisher's key pair, a signed file, and a tampered copy that fails"
  krtool keygen "$dir/publisher" --bits 2048
  printf 'Kestrel Realms version file (sample)\nversion 1.0.0\n' >"$dir/game.version"
  krtool sign "$dir/publisher.key.der" "$dir/game.version" "$dir/game.version.sig"
  krtool verify "$dir/publisher.pub.der" "$dir/game.version" "$dir/game.version.sig" ||
    fail "the signature of the untouched file did not verify"
  sed 's/1\.0\.0/9.9.9/' "$dir/game.version" >"$dir/tampered.version"
  say "tampered.version: game.version with its version changed"
  local status=0
  krtool verify "$dir/publisher.pub.der" "$dir/tampered.version" "$dir/game.version.sig" || status=$?
  [ "$status" -eq 1 ] || fail "the tampered copy was not rejected (exit $status)"
  say "rejected as expected (exit 1)"
}

main() {
  [ -x "$KRTOOL" ] || fail "no krtool in $BUILD: build first (./kr build)"
  rm -rf "$OUT"
  mkdir -p "$OUT"
  cd "$OUT"
  demo_signatures
  step "Done: the demo's files are in $OUT"
}

main
