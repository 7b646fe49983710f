#!/usr/bin/env bash
# qvmod as the desktop's player, on a bus of its own: a real-time run with no terminal and
# no sound server, driven by method calls. Pause and PlayPause set PlaybackStatus and tell
# it; Next in a list of two plays the second song, Previous the first again, paused or
# not; Next out of a list does nothing; Stop ends the run as Alt-X does, paused or not,
# and SIGTERM as the user break.
#   mpris_test.sh BUILD_DIR
set -u
build=$(realpath "${1:?usage: mpris_test.sh BUILD_DIR}")
for tool in dbus-run-session gdbus; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (packages dbus, libglib2.0-bin)"; exit 77; }
done
if [ -z "${MPRIS_TEST_WORK:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  MPRIS_TEST_WORK=$work dbus-run-session -- bash "$0" "$build" 2>"$work/bus.err"
  exit $?
fi
work=$MPRIS_TEST_WORK
name=org.mpris.MediaPlayer2.qvmod
player=org.mpris.MediaPlayer2.Player
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

call() { gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 --method "$@" 2>&1; }
get() { call org.freedesktop.DBus.Properties.Get "$1" "$2"; }
# Waits up to 3 s for property $2 of interface $1 to hold the text $3.
expect() {
  local got
  for _ in $(seq 60); do
    got=$(get "$1" "$2")
    [[ $got == *"$3"* ]] && return 0
    sleep 0.05
  done
  fail "$2 is $got, not $3"
}

# Starts qvmod on the given songs and waits for its name on the bus.
start() {
  SDL_AUDIODRIVER=dummy PULSE_SERVER=unix:/nonexistent/pulse/native \
    "$build/qvmod" --time-limit 30 "$@" </dev/null >"$work/out.txt" 2>"$work/err.txt" &
  qvmod=$!
  for _ in $(seq 100); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner $name 2>/dev/null | grep -q true && return 0
    sleep 0.05
  done
  fail "qvmod $* took no name on the bus"
}

# The run must end within 3 s with exit code CODE; WHAT names what should have ended it.
ends_with() {
  local code_wanted=$1 what=$2
  for _ in $(seq 60); do
    kill -0 "$qvmod" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$qvmod" 2>/dev/null; then
    fail "$what did not end the run"
    kill -KILL "$qvmod"
  fi
  wait "$qvmod"
  local code=$?
  [ "$code" = "$code_wanted" ] || fail "$what: exit code $code"
}

# Stop must end the run at once, with the list's exit code (Alt-X's: 0).
stop() {
  call $player.Stop >/dev/null
  ends_with 0 Stop
}

cp "$build/DEMO.MOD" "$work/first.mod"
cp "$build/DEMO.MOD" "$work/second song.mod"
printf 'Second Song' | dd of="$work/second song.mod" bs=1 conv=notrunc 2>/dev/null

start "$work/first.mod" "$work/second song.mod"
gdbus monitor --session --dest $name >"$work/signals.txt" 2>&1 &
monitor=$!
sleep 0.3
expect org.mpris.MediaPlayer2 Identity "'qvmod'"
expect $player CanGoNext true
expect $player PlaybackStatus "'Playing'"
expect $player Metadata "'xesam:title': <'qvmod demo'>"
expect $player Metadata "'xesam:url': <'file://$work/first.mod'>"
call $player.Pause >/dev/null
expect $player PlaybackStatus "'Paused'"
call $player.Pause >/dev/null  # already paused: stays so
sleep 0.2
expect $player PlaybackStatus "'Paused'"
call $player.PlayPause >/dev/null
expect $player PlaybackStatus "'Playing'"
call $player.Next >/dev/null
expect $player Metadata "'xesam:title': <'Second Song'>"
expect $player Metadata "'xesam:url': <'file://$work/second%20song.mod'>"
# While paused, Previous, Next and Stop act at once; the song stepped to plays.
call $player.Pause >/dev/null
expect $player PlaybackStatus "'Paused'"
call $player.Previous >/dev/null
expect $player Metadata "'xesam:url': <'file://$work/first.mod'>"
expect $player PlaybackStatus "'Playing'"
call $player.Pause >/dev/null
expect $player PlaybackStatus "'Paused'"
stop
kill "$monitor"
wait "$monitor" 2>/dev/null
for status in Paused Playing; do
  grep -q "PropertiesChanged ('$player', {'PlaybackStatus': <'$status'>}" "$work/signals.txt" ||
    fail "no PropertiesChanged told $status"
done

# One song: no next one, and Next leaves it playing.
start "$work/first.mod"
expect $player CanGoNext false
call $player.Next >/dev/null
sleep 0.5
kill -0 "$qvmod" 2>/dev/null || fail "Next ended a run of one song"
expect $player Metadata "'xesam:url': <'file://$work/first.mod'>"
stop

# Paused, SIGTERM ends the run as the user break (255).
start "$work/first.mod"
call $player.Pause >/dev/null
expect $player PlaybackStatus "'Paused'"
kill -TERM "$qvmod"
ends_with 255 "SIGTERM while paused"

[ "$failures" = 0 ] && echo "PASS" || { cat "$work/err.txt"; exit 1; }
