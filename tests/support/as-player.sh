#!/usr/bin/env bash
# Runs a test program the way a player runs the launcher: as an ordinary user ("krplayer", created on first
# use), with a temporary folder of that user's own, and a pkexec stand-in first on PATH that records being
# called instead of asking for a password. Afterwards it fails the run when
#   - a file in that temporary folder belongs to anyone else,
#   - a process started by the run is still alive,
#   - pkexec was called (a player's ordinary start never asks for a password).
# Run as an ordinary user already, it does the same without switching users.
#
# usage: as-player.sh PROGRAM [ARGS...]   (CTest's emulator for the tests that take the player's road)
set -u

player=krplayer
program="$1"

fail() {
  echo "as-player: $*" >&2
  status=1
}

if [ "$(id -u)" -eq 0 ]; then
  # One useradd at a time: CTest runs tests in parallel.
  exec 8>/tmp/kr-as-player.lock
  flock 8
  id -u "$player" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh --user-group "$player" || exit 1
  flock -u 8
  exec 8>&-
  if ! setpriv --reuid="$player" --regid="$player" --init-groups test -x "$program"; then
    # A build folder the player cannot reach (under /root, say) cannot be tested as the player.
    echo "as-player: $player cannot run $program; running it as $(id -un)" >&2
    player="$(id -un)"
  fi
else
  player="$(id -un)"
fi

scratch="$(mktemp -d /tmp/kr-player-XXXXXX)"
mkdir -p "$scratch/tmp" "$scratch/home" "$scratch/record" "$scratch/fakebin"
cat >"$scratch/fakebin/pkexec" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >> '$scratch/record/pkexec-called'
exit 126
EOF
chmod 755 "$scratch/fakebin" "$scratch/fakebin/pkexec"
chmod 700 "$scratch/tmp" "$scratch/home" "$scratch/record"
[ "$player" != "$(id -un)" ] && chown -R "$player:" "$scratch/tmp" "$scratch/home" "$scratch/record"
chmod 755 "$scratch"

# Every process of the run inherits this marker; one left behind is found by it.
marker="KR_PLAYER_RUN=$scratch"
run=(env "$marker" "TMPDIR=$scratch/tmp" "HOME=$scratch/home" "PATH=$scratch/fakebin:${PATH:-/usr/bin:/bin}"
     "$@")
if [ "$player" != "$(id -un)" ]; then
  run=(setpriv --reuid="$player" --regid="$player" --init-groups "${run[@]}")
fi
"${run[@]}"
status=$?

left_behind() {
  grep -lxzF "$marker" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/||; s|/environ$||'
}
# A process ending with the test may take a moment to go.
for _ in $(seq 50); do
  [ -z "$(left_behind)" ] && break
  sleep 0.1
done
for pid in $(left_behind); do
  fail "process left behind: $pid $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)"
  kill -9 "$pid" 2>/dev/null
done
if [ "$player" != "root" ]; then
  foreign="$(find "$scratch/tmp" "$scratch/home" ! -user "$player" -print 2>/dev/null | head -20)"
  [ -n "$foreign" ] && fail "files not owned by $player:"$'\n'"$foreign"
fi
[ -e "$scratch/record/pkexec-called" ] && fail "pkexec was asked: $(cat "$scratch/record/pkexec-called")"

rm -rf "$scratch"
exit "$status"
