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

# Shows the launcher's window once the page confirmed it is ready, then closes it (Alt+F4). Runs inside the
# display given by DISPLAY. $1: the launcher; $2: where the screenshot goes.
show_launcher_window() {
  local launcher="$1" shot="$2"
  (cd "$(dirname "$launcher")" && exec ./Launcher.exe) >launcher.out 2>launcher.err &
  local pid=$!
  local window
  window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Kestrel Realms$' | head -1)" ||
    fail "the launcher's window did not appear (see demo-out/launcher.err)"
  sleep 3
  import -window root "$shot"
  xdotool windowfocus --sync "$window" key alt+F4
  local status=0
  wait "$pid" || status=$?
  say "the launcher closed with exit code $status"
}

demo_launcher() {
  local game="$OUT/game"
  step "The launcher: a game folder with bin/Launcher.exe, Profiles/ and Personal/, and its window"
  mkdir -p "$game/bin" "$game/Profiles" "$game/Personal"
  cp "$BUILD/bin/Launcher.exe" "$game/bin/"
  say "game folder: $game"
  # Its own XDG folders keep the demo's window position and web caches out of the user's home.
  export XDG_CONFIG_HOME="$OUT/xdg/config" XDG_CACHE_HOME="$OUT/xdg/cache" XDG_DATA_HOME="$OUT/xdg/data"
  if [ -n "${DISPLAY:-}" ]; then
    say "showing the window on $DISPLAY; close it to go on"
    (cd "$game/bin" && ./Launcher.exe) || say "the launcher ended with exit code $?"
  else
    say "no display: running it under Xvfb"
    local display_fifo="$OUT/xvfb.display"
    mkfifo "$display_fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_fifo" 2>"$OUT/xvfb.err" &
    local xvfb=$!
    local number
    read -r number <"$display_fifo"
    rm -f "$display_fifo"
    DISPLAY=":$number" show_launcher_window "$game/bin/Launcher.exe" "$OUT/launcher.png"
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    [ -f "$OUT/launcher.png" ] || fail "no screenshot was made"
    say "screenshot of the window: $OUT/launcher.png"
  fi
}

main() {
  [ -x "$KRTOOL" ] || fail "no krtool in $BUILD: build first (./kr build)"
  rm -rf "$OUT"
  mkdir -p "$OUT"
  cd "$OUT"
  demo_signatures
  demo_launcher
  step "Done: the demo's files are in $OUT"
}

main
