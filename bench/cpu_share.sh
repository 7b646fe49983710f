#!/usr/bin/env bash
# CPU share of real-time play: qvmod in the terminal (text and oscilloscope views) and in
# the window (text view), and openmpt123 in its own terminal interface (as it comes, and
# with a 50 ms buffer), in one run over the same real song, each alone for 60 s at a time,
# paced by a real audio clock: PulseAudio's null sink, run here as a user daemon.
# Share = (user + sys) / wall of the playing process, from /proc; medians over the runs.
#
#   bench/cpu_share.sh BUILD_DIR [SONG.MOD] [RUNS]
#
# Needs pulseaudio, openmpt123, tmux, Xvfb and xdotool (not CI's: install them for the run).
# Without SONG, tests/real_songs/fetch.sh provides freedroid's songs.
set -euo pipefail
build=$(cd "${1:?usage: cpu_share.sh BUILD_DIR [SONG.MOD] [RUNS]}" && pwd)
song=${2:-}
runs=${3:-3}
seconds=${BENCH_SECONDS:-60}
settle=4  # start-up and the view change, not measured
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'tmux -L qvbench kill-server 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

for tool in pulseaudio openmpt123 tmux Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "cpu_share: $tool is missing" >&2; exit 1; }
done
if [ -z "$song" ]; then
  "$here/tests/real_songs/fetch.sh" "$work/songs" >/dev/null
  song=$work/songs/unpacked/usr/share/games/freedroid/sound/The_Last_V8.mod
fi
song=$(realpath "$song")

# The audio clock: a null sink in a private PulseAudio.
export XDG_RUNTIME_DIR=$work/run HOME=$work
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$work/pa.log" \
  -L "module-native-protocol-unix" -L "module-null-sink sink_name=bench" -L "module-always-sink" \
  2>/dev/null &
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.1; done
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native SDL_AUDIODRIVER=pulseaudio
Xvfb :77 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# Starts one player in its own 100 x 30 tmux terminal (or in the window) and prints its pid.
start() {
  local name=$1; shift
  tmux -L qvbench new-session -d -s "$name" -x 100 -y 30 "cd '$work' && exec $*"
  tmux -L qvbench display -p -t "$name" '#{pane_pid}'
}

# Each player alone for its minute, the four in turn, run after run.
measure() {
  local name=$1 command=$2 keys=${3:-}
  local pid t0 t1 w0 w1
  pid=$(start "$name" "$command")
  sleep 2
  [ -n "$keys" ] && tmux -L qvbench send-keys -t "$name" "$keys"
  sleep $((settle - 2))
  t0=$(ticks "$pid")
  w0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks "$pid")
  w1=$(date +%s.%N)
  tmux -L qvbench kill-server
  sleep 2  # the server's end, before the next one starts
  echo "scale=4; 100 * ($t1 - $t0) / $hz / ($w1 - $w0)" | bc
}

declare -A samples
# openmpt123 runs as it comes, buffering as its sound driver likes (PulseAudio's default,
# far beyond qvmod's 60 ms), and once with a buffer as short as qvmod's latency budget.
cases=(qvmod_text qvmod_scope qvmod_window openmpt123 openmpt123_50ms)
for run in $(seq "$runs"); do
  samples[qvmod_text]+="$(measure text "'$build/qvmod' '$song'") "
  samples[qvmod_scope]+="$(measure scope "'$build/qvmod' '$song'" Enter) "
  samples[qvmod_window]+="$(measure window "env DISPLAY=:77 '$build/qvmod' --window '$song'") "
  samples[openmpt123]+="$(measure openmpt "openmpt123 --repeat -1 '$song'") "
  samples[openmpt123_50ms]+="$(measure openmpt50 "openmpt123 --buffer 50 --period 12 --repeat -1 '$song'") "
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
echo "song: $(basename "$song"), ${seconds} s per run, $runs runs; CPU share of one core, median (runs)"
declare -A med
for c in "${cases[@]}"; do
  med[$c]=$(echo "${samples[$c]}" | median)
  printf '%-16s %6.2f %%   (%s)\n' "$c" "${med[$c]}" "${samples[$c]% }"
done
printf 'qvmod text / openmpt123: %.2f; with its 50 ms buffer: %.2f\n' \
  "$(echo "scale=4; ${med[qvmod_text]} / ${med[openmpt123]}" | bc)" \
  "$(echo "scale=4; ${med[qvmod_text]} / ${med[openmpt123_50ms]}" | bc)"
