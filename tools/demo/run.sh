#!/usr/bin/env bash
# The demo: the launcher's main job on files it makes itself: three versions of a small game published on a
# patch server of its own (nginx on 127.0.0.1), version 1.0.1 installed, and the launcher updating it.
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

# The demo game's versions: a few hundred files over a few MB, "KRgame.exe" in bin/, the version in
# data/version.txt. Each version changes some files, adds some and drops one. $1: version, $2: its number (1..3).
make_game_version() {
  local version="$1" number="$2" tree="$OUT/versions/$1"
  mkdir -p "$tree/bin" "$tree/data/textures" "$tree/data/sounds" "$tree/data/maps"
  cp "$BUILD/bin/KRgame.exe" "$tree/bin/"
  printf '%s\n' "$version" >"$tree/data/version.txt"
  # Deterministic bytes: files whose index is a multiple of 9 change in every version, the others stay.
  python3 - "$tree" "$version" "$number" <<'PY'
import hashlib, os, sys
tree, version, number = sys.argv[1], sys.argv[2], int(sys.argv[3])
def fill(path, size, seed):
    out, block = bytearray(), 0
    while len(out) < size:
        out += hashlib.sha256(("%s/%d" % (seed, block)).encode()).digest()
        block += 1
    with open(path, "wb") as f:
        f.write(out[:size])
for i in range(1, 241):
    fill(os.path.join(tree, "data/textures/t%03d.dds" % i), 4096 + (i * 97) % 12288,
         "texture-%d-%d" % (i, number if i % 9 == 0 else 0))
for i in range(1, 41):
    fill(os.path.join(tree, "data/sounds/s%02d.ogg" % i), 24000, "sound-%d" % i)
for i in range(1, 11 + number * 5):
    with open(os.path.join(tree, "data/maps/m%02d.map" % i), "w") as f:
        f.write("map %d of version %s\n" % (i, version))
PY
  [ "$number" -eq 1 ] && printf 'dropped in 1.0.2\n' >"$tree/data/maps/old.map"
  return 0
}

demo_versions() {
  step "The demo game: three versions (1.0.1, 1.0.2, 1.0.3) of a small game"
  local number=1 version
  for version in 1.0.1 1.0.2 1.0.3; do
    make_game_version "$version" "$number"
    number=$((number + 1))
  done
  say "$(find "$OUT/versions/1.0.1" -type f | wc -l) files, $(du -sh "$OUT/versions/1.0.1" | cut -f1) per version, in $OUT/versions"
}

# Publishes the versions one after the other with krtool release into server/patch/ (the launchers'
# hostPath, and the web seed).
# Answers 1 when this krtool has no release command.
demo_release() {
  step "The release: patches, torrents, signed version files and the patch server's documents"
  local usage
  usage="$("$KRTOOL" 2>&1 || true)"
  if ! grep -q '^  release ' <<<"$usage"; then
    say "this krtool has no release command yet: the demo cannot publish the patches"
    return 1
  fi
  local version
  for version in 1.0.1 1.0.2 1.0.3; do
    krtool release "$OUT/server/patch" "$OUT/versions/$version" --version "$version" \
      --key "$ROOT/tests/keys/dev.key.der" --webseed "$SERVER_URL/patch/" || fail "krtool release failed"
  done
}

# nginx serving server/ on 127.0.0.1 at a free port (SERVER_PORT, SERVER_URL).
demo_serve() {
  SERVER_PORT="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  SERVER_URL="http://127.0.0.1:$SERVER_PORT"
  mkdir -p "$OUT/server" "$OUT/nginx"
  cat >"$OUT/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $OUT/nginx/nginx.pid;
error_log $OUT/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $OUT/nginx/access.log;
  client_body_temp_path $OUT/nginx/body;
  proxy_temp_path $OUT/nginx/proxy;
  fastcgi_temp_path $OUT/nginx/fastcgi;
  uwsgi_temp_path $OUT/nginx/uwsgi;
  scgi_temp_path $OUT/nginx/scgi;
  types { application/octet-stream torrent; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$SERVER_PORT;
    root $OUT/server;
    # The patches come at a modest rate so that the download panel can be watched (and photographed).
    location /patch/patches/ { limit_rate 1m; }
  }
}
CONF
  nginx -c "$OUT/nginx/nginx.conf" -p "$OUT/nginx" 2>"$OUT/nginx/start.err" &
  NGINX_PID=$!
  local i
  for i in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$SERVER_PORT") 2>/dev/null && break
    sleep 0.1
  done
  say "patch server and web seed: $SERVER_URL (nginx, pid $NGINX_PID)"
}

# The player: run as root, the demo plays as an ordinary user ("krplayer", made on first use) whose home and
# game folder are the demo's, as on a player's own machine; otherwise as the user who runs it.
demo_player() {
  PLAYER_HOME="$OUT/home"
  mkdir -p "$PLAYER_HOME"
  AS_PLAYER=(env HOME="$PLAYER_HOME" XDG_CONFIG_HOME="$PLAYER_HOME/.config" XDG_CACHE_HOME="$PLAYER_HOME/.cache"
             XDG_DATA_HOME="$PLAYER_HOME/.local/share")
  PLAYER="$(id -un)"
  if [ "$(id -u)" -eq 0 ]; then
    PLAYER=krplayer
    id -u "$PLAYER" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh --user-group "$PLAYER" ||
      fail "cannot create the demo's player user"
    AS_PLAYER=(setpriv --reuid="$PLAYER" --regid="$PLAYER" --init-groups "${AS_PLAYER[@]}")
  fi
}

# The installed game: version 1.0.1 with the launcher in bin/, its settings naming the demo server, and the
# version file signed with the development key. It lies where a player's may: a path with Cyrillic letters,
# blanks and a quote, in a folder of the player's own.
demo_install() {
  GAME="$OUT/игрок/Мои игры/Kestrel 'Realms'"
  step "The installation: version 1.0.1 in $GAME, the player's ($PLAYER)"
  mkdir -p "$(dirname "$GAME")"
  cp -a "$OUT/versions/1.0.1" "$GAME"
  mkdir -p "$GAME/Profiles" "$GAME/Personal" "$GAME/Patches"
  cp "$BUILD/bin/Launcher.exe" "$GAME/bin/"
  if [ -f "$OUT/server/install/1.0.1/Profiles/game.version" ]; then
    cp "$OUT/server/install/1.0.1/Profiles/game.version" "$GAME/Profiles/"
  else
    krtool version make "$GAME" 1.0.1 "$ROOT/tests/keys/dev.key.der" "$GAME/Profiles/game.version" >/dev/null
  fi
  printf 'hostIP = "127.0.0.1"\r\nhostPath = "/patch/"\r\nhostPort = %s\r\ntorrentLocalOnly = true\r\n' "$SERVER_PORT" \
    >"$GAME/Profiles/Launcher.cfg"
  chown -R "$PLAYER:" "$OUT/игрок" "$PLAYER_HOME"
  say "installed version: $(installed_version)"
}

# What a player's machine must show afterwards: every file of the installation and of the player's home is
# the player's.
check_ownership() {
  local foreign
  foreign="$(find "$OUT/игрок" "$PLAYER_HOME" ! -user "$PLAYER" -print | head -5)"
  if [ -n "$foreign" ]; then
    say "files that are not the player's ($PLAYER): $foreign"
  else
    say "every file of the installation and of the player's home is the player's ($PLAYER)"
  fi
}

installed_version() {
  "$KRTOOL" version show "$GAME/Profiles/game.version" 2>/dev/null | sed -n 's/^  "version": "\(.*\)",$/\1/p' | head -1
}

# Runs the launcher in the game folder; its output goes to demo-out/launcher.*.
start_launcher() {
  (cd "$GAME/bin" && exec "${AS_PLAYER[@]}" ./Launcher.exe) >>"$OUT/launcher.out" 2>>"$OUT/launcher.err" &
  LAUNCHER_PID=$!
}

# The id of the visible window whose title matches $1 (a regular expression); nothing after $2 seconds.
window_named() {
  local i window
  for i in $(seq 0 $((${2:-30} * 5))); do
    window="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)"
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.2
  done
  return 1
}

# The launcher's window id once it shows; nothing when the launcher ended first or after $1 seconds. The
# patch tool's ("Kestrel Realms update") and the game's ("Kestrel Realms 1.0.3") windows do not count.
launcher_window() {
  local i window
  for i in $(seq 1 $((${1:-30} * 2))); do
    window="$(window_named '^Kestrel Realms$' 0)" && { echo "$window"; return 0; }
    kill -0 "$LAUNCHER_PID" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# Starts the launcher and waits for its window. One launcher runs per machine: while another one holds
# the machine, the new one hands over to it and ends at once, so the start is tried again for a while.
open_launcher() {
  local tries
  for tries in $(seq 1 40); do
    start_launcher
    WINDOW="$(launcher_window 60)" && return 0
    kill -0 "$LAUNCHER_PID" 2>/dev/null && fail "the launcher's window did not appear (see demo-out/launcher.err)"
    [ "$tries" -eq 1 ] && say "another launcher runs on this machine (one per machine): waiting for it to end"
    sleep 3
  done
  fail "another launcher kept the machine; close it and run the demo again"
}

shot() {
  import -window root "$OUT/$1.png"
  say "screenshot: demo-out/$1.png"
}

# A screenshot once the web view has drawn its page (an undrawn screen compresses to almost nothing).
shot_when_drawn() {
  local i
  for i in $(seq 1 40); do
    import -window root "$OUT/$1.png"
    [ "$(stat -c %s "$OUT/$1.png")" -gt 20000 ] && break
    sleep 0.5
  done
  say "screenshot: demo-out/$1.png"
}

# Clicks the page's primary button (the big button at the bottom right of the window).
press_primary() {
  xdotool mousemove --window "$1" 595 522 click 1
}

# Signs in on the page: the login and password fields above the primary button.
sign_in() {
  xdotool mousemove --window "$1" 595 428 click 1 type --delay 20 "$2"
  xdotool mousemove --window "$1" 595 465 click 1 type --delay 20 "$3"
}

# Waits until the window's title or the launcher's log shows $2 (a grep pattern), $3 seconds at most.
wait_for_log() {
  local pattern="$1" seconds="$2" i
  for i in $(seq 1 $((seconds * 5))); do
    grep -q "$pattern" "$OUT/launcher.err" "$OUT/launcher.out" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Without a display: the launcher under Xvfb, driven through its page as a player would, a screenshot per step.
drive_launcher() {
  local window
  open_launcher
  window="$WINDOW"
  shot_when_drawn 1-checks
  sleep 6
  shot 2-offer
  if [ "$RELEASED" != yes ]; then
    say "no release was published, so the launcher has no update to offer: the demo stops here"
    xdotool windowfocus --sync "$window" key alt+F4 || true
    wait "$LAUNCHER_PID" 2>/dev/null || true
    return 0
  fi
  press_primary "$window"
  sleep 7
  shot 3-download
  # The launcher closes and hands the downloaded patches to the patch tool, whose window shows its progress.
  if window_named '^Kestrel Realms update$' 60 >/dev/null; then
    shot 4-applying
  else
    say "the patch tool's window did not show (it may have finished at once)"
  fi
  local i
  for i in $(seq 1 120); do
    kill -0 "$LAUNCHER_PID" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$LAUNCHER_PID" 2>/dev/null; then
    say "the launcher did not hand over to the patch tool: the demo stops here"
    kill "$LAUNCHER_PID" 2>/dev/null || true
    wait "$LAUNCHER_PID" 2>/dev/null || true
    return 0
  fi
  window="$(window_named '^Kestrel Realms$' 120)" || {
    say "no launcher came back after the patch tool: the demo stops here"
    return 0
  }
  sleep 8
  shot 5-restarted
  sign_in "$window" demo-player demo-password
  press_primary "$window"
  if window_named '^Kestrel Realms [0-9]' 60 >/dev/null; then
    sleep 2
    shot 6-game
  else
    sleep 2
    shot 6-game-not-started
    say "the game's window did not show"
  fi
}

demo_launcher() {
  step "The launcher on the installation, as $PLAYER"
  if [ -n "${DISPLAY:-}" ]; then
    # The display belongs to whoever runs the demo: the launcher runs as that user here.
    say "showing the window on $DISPLAY: update, play, close it to go on"
    (cd "$GAME/bin" && HOME="$PLAYER_HOME" ./Launcher.exe) || say "the launcher ended with exit code $?"
    return 0
  fi
  say "no display: running it under Xvfb and driving its page"
  local display_fifo="$OUT/xvfb.display"
  mkfifo "$display_fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_fifo" 2>"$OUT/xvfb.err" &
  XVFB_PID=$!
  local number
  read -r number <"$display_fifo"
  rm -f "$display_fifo"
  DISPLAY=":$number" drive_launcher
}

stop_all() {
  local pid
  for pid in ${LAUNCHER_PID:-} ${NGINX_PID:-} ${XVFB_PID:-}; do
    kill "$pid" 2>/dev/null || true
  done
  # The game the launcher started: the process whose executable is the demo's KRgame.exe.
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/exe" 2>/dev/null)" = "${GAME:-/nonexistent}/bin/KRgame.exe" ] && kill "${proc#/proc/}" 2>/dev/null
  done
  wait 2>/dev/null || true
}

main() {
  [ -x "$KRTOOL" ] || fail "no krtool in $BUILD: build first (./kr build)"
  [ -x "$BUILD/bin/KRgame.exe" ] || fail "no KRgame.exe in $BUILD/bin: build first (./kr build)"
  rm -rf "$OUT"
  mkdir -p "$OUT"
  cd "$OUT"
  trap stop_all EXIT
  local started=$SECONDS
  demo_signatures
  demo_versions
  demo_serve
  RELEASED=no
  demo_release && RELEASED=yes
  demo_player
  demo_install
  local before
  before="$(installed_version)"
  demo_launcher
  step "Done"
  say "version before: $before; after: $(installed_version)"
  check_ownership
  say "bytes from the web seed: $(awk '$9 == 200 || $9 == 206 { n += $10 } END { print n + 0 }' "$OUT/nginx/access.log" 2>/dev/null)"
  say "time: $((SECONDS - started)) s"
  say "screenshots: $(ls "$OUT"/*.png 2>/dev/null | tr '\n' ' ')"
}

main
