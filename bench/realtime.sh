#!/usr/bin/env bash
# Real-time play as a listener meets it: qvmod beside openmpt123 and xmp, each over the
# same real song for SECONDS (60) at a time, on a private PulseAudio whose null sink's
# monitor is recorded with parec.
#
# For each player it counts, over the same window, the CPU of the player, of the sound
# server and of the terminal (tmux's server) or the X server, as a share of one core, and
# the wake-ups (voluntary context switches over all threads) of the player and the server.
# Then, with `stress-ng --cpu $(nproc)` keeping every core busy, it records the monitor,
# counts the runs of 5 ms or more of digital silence inside the music, and compares
# qvmod's recording with the headless WAV of the same song (bench/realtime_sound.py).
#
#   bench/realtime.sh BUILD_DIR [SONG.MOD] [RUNS]
#
# Needs pulseaudio, pulseaudio-utils, openmpt123, xmp, tmux, xvfb, stress-ng and
# python3-numpy. Without SONG, tests/real_songs/fetch.sh provides freedroid's songs.
set -euo pipefail
build=$(cd "${1:?usage: realtime.sh BUILD_DIR [SONG.MOD] [RUNS]}" && pwd)
song=${2:-}
runs=${3:-3}
seconds=${BENCH_SECONDS:-60}
settle=4  # start-up and the view change, not measured
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/private_pulse.sh
source "$here/bench/private_pulse.sh"
work=$(mktemp -d)
tmux_socket=$work/tmux.sock
pids=()
cleanup() {
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for tool in pulseaudio parec pactl openmpt123 xmp tmux Xvfb stress-ng; do
  command -v "$tool" >/dev/null || { echo "realtime: $tool is missing" >&2; exit 1; }
done
python=
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import numpy' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "realtime: python3-numpy is missing" >&2; exit 1; }
if [ -z "$song" ]; then
  "$here/tests/real_songs/fetch.sh" "$work/songs" >/dev/null
  song=$work/songs/unpacked/usr/share/games/freedroid/sound/The_Last_V8.mod
fi
song=$(realpath "$song")

# The sound server: private, with a null sink as the only device.
start_private_pulse "$work" realtime || { pids+=("$server"); exit 1; }
pids+=("$server")

# The X server for the window: a display number nobody uses.
display=
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "realtime: no free display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
xserver=$!
pids+=("$xserver")
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
if [ ! -e "/tmp/.X11-unix/X$display" ] || ! kill -0 "$xserver" 2>/dev/null; then
  echo "realtime: Xvfb did not start on :$display" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakeups() {
  local sum=0 t
  for t in /proc/"$1"/task/*/status; do
    sum=$((sum + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t")))
  done
  echo "$sum"
}

# One player in its own 100 x 30 terminal for the measured window, the monitor recorded
# when asked (the recording costs the server wake-ups of its own). Prints its figures:
# own CPU %, server CPU %, terminal or X server CPU %, player and server wake-ups a second.
measure() {
  local name=$1 command=$2 keys=$3 front=$4 record=$5
  tmux -S "$tmux_socket" new-session -d -s "$name" -x 100 -y 30 "cd '$work' && exec $command"
  local player terminal
  player=$(tmux -S "$tmux_socket" display -p -t "$name" '#{pane_pid}')
  terminal=$(tmux -S "$tmux_socket" display -p -t "$name" '#{pid}')
  [ "$front" = window ] && terminal=$xserver
  sleep 2
  [ -n "$keys" ] && tmux -S "$tmux_socket" send-keys -t "$name" "$keys"
  sleep $((settle - 2))
  local recorder=
  if [ "$record" = record ]; then
    parec -d bench.monitor --latency-msec=500 --format=s16le --rate="$rate" --channels=2 --raw >"$work/$name.raw" &
    recorder=$!
  fi
  local p0 s0 t0 pw0 sw0 w0 p1 s1 t1 pw1 sw1 w1
  p0=$(ticks "$player"); s0=$(ticks "$server"); t0=$(ticks "$terminal")
  pw0=$(wakeups "$player"); sw0=$(wakeups "$server"); w0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(ticks "$player"); s1=$(ticks "$server"); t1=$(ticks "$terminal")
  pw1=$(wakeups "$player"); sw1=$(wakeups "$server"); w1=$(date +%s.%N)
  if [ -n "$recorder" ]; then
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
  fi
  tmux -S "$tmux_socket" kill-server
  sleep 2  # the server's end of the stream, before the next one starts
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v t=$((t1 - t0)) -v pw=$((pw1 - pw0)) -v sw=$((sw1 - sw0)) \
    -v hz="$hz" -v w0="$w0" -v w1="$w1" \
    'BEGIN { w = w1 - w0; printf "%.2f %.2f %.2f %.0f %.0f\n", 100*p/hz/w, 100*s/hz/w, 100*t/hz/w, pw/w, sw/w }'
}

qvmod="'$build/qvmod'"
declare -A command keys front
command[qvmod_text]="$qvmod '$song'"
command[qvmod_scope]="$qvmod '$song'"; keys[qvmod_scope]=Enter
command[qvmod_window]="env DISPLAY=:$display $qvmod --window '$song'"; front[qvmod_window]=window
command[openmpt123]="openmpt123 --repeat -1 '$song'"
command[xmp]="xmp --loop '$song'"
cases=(qvmod_text qvmod_scope qvmod_window openmpt123 xmp)
stressed=(qvmod_text openmpt123 xmp)

declare -A figures silences
for run in $(seq "$runs"); do
  for c in "${cases[@]}"; do
    figures[$c]+="$(measure "$c" "${command[$c]}" "${keys[$c]:-}" "${front[$c]:-terminal}" no);"
  done
  stress-ng --cpu "$(nproc)" --quiet &
  stress=$!
  pids+=("$stress")
  for c in "${stressed[@]}"; do
    measure "stress_$c" "${command[$c]}" "" terminal record >/dev/null
    silences[$c]+="$("$python" "$here/bench/realtime_sound.py" silences "$work/stress_$c.raw" "$rate") "
    [ "$c" = qvmod_text ] && cp "$work/stress_$c.raw" "$work/stress_qvmod_$run.raw"
  done
  kill "$stress"
  wait "$stress" 2>/dev/null || true
done

# The same song made headless, for the comparison with what the device played.
# It ends with the user break, whose exit code is the program's own.
"$build/qvmod" --headless --time-limit=$((seconds + 30)) --wav "$work/headless.wav" "$song" >/dev/null || true
[ -s "$work/headless.wav" ] || { echo "realtime: the headless run wrote no WAV" >&2; exit 1; }

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
column() { echo "$1" | tr ';' '\n' | grep -v '^$' | awk -v k="$2" '{print $k}' | median; }

echo "song: $(basename "$song"), ${seconds} s per player, medians of $runs runs, $(nproc) cores, server at $rate Hz"
printf '%-14s %8s %8s %9s %8s %16s\n' player "own %" "server %" "term/X %" "total %" "wake-ups/s p, s"
declare -A total
for c in "${cases[@]}"; do
  own=$(column "${figures[$c]}" 1); srv=$(column "${figures[$c]}" 2); term=$(column "${figures[$c]}" 3)
  pw=$(column "${figures[$c]}" 4); sw=$(column "${figures[$c]}" 5)
  total[$c]=$(echo "${figures[$c]}" | tr ';' '\n' | grep -v '^$' | awk '{print $1 + $2 + $3}' | median)
  printf '%-14s %8.2f %8.2f %9.2f %8.2f %9.0f, %5.0f\n' "$c" "$own" "$srv" "$term" "${total[$c]}" "$pw" "$sw"
done
echo
echo "runs of >= 5 ms of digital silence inside the music, under stress-ng --cpu $(nproc) (per run):"
for c in "${stressed[@]}"; do printf '  %-12s %s\n' "$c" "${silences[$c]}"; done
echo
echo "qvmod under stress against its headless WAV:"
for run in $(seq "$runs"); do
  "$python" "$here/bench/realtime_sound.py" compare "$work/stress_qvmod_$run.raw" "$rate" "$work/headless.wav"
done
