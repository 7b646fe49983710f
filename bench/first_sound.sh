#!/usr/bin/env bash
# From the command to the first non-silent sample at a sound device: qvmod beside xmp and
# openmpt123, each started in a tmux terminal of 80 x 24 on a private PulseAudio whose null
# sink's monitor is recorded (bench/first_sound.py). Prints, for every song, the median of
# RUNS starts of each player; the goal for qvmod is 0.10 s.
#
#   bench/first_sound.sh BUILD_DIR [RUNS] [SONG...]
#
# Needs pulseaudio, pulseaudio-utils, tmux, xmp and openmpt123. Without SONGs, every real
# song of the tests (tests/real_songs/fetch.sh, the triplane songs cut out of fokker.dks)
# and the demo.
set -euo pipefail
build=$(cd "${1:?usage: first_sound.sh BUILD_DIR [RUNS] [SONG...]}" && pwd)
runs=${2:-7}
shift $(($# >= 2 ? 2 : 1))
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/private_pulse.sh
source "$here/bench/private_pulse.sh"
work=$(mktemp -d)
socket=$work/tmux.sock
server= keeper=
cleanup() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null || true
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for tool in pulseaudio parec pactl tmux xmp openmpt123 python3; do
  command -v "$tool" >/dev/null || { echo "first_sound: $tool is missing" >&2; exit 1; }
done
songs=("$@")
if [ ${#songs[@]} -eq 0 ]; then
  cache=${QVMOD_SONGS:-$build/real-songs}
  "$here/tests/real_songs/fetch.sh" "$cache" >/dev/null
  mkdir -p "$work/triplane"
  python3 "$here/tests/real_songs/cut_triplane.py" "$cache/unpacked/usr/share/games/triplane/fokker.dks" "$work/triplane"
  while IFS= read -r f; do songs+=("$f"); done < <(find "$cache/unpacked" "$work/triplane" -iname '*.mod' -printf '%s %p\n' | sort -n | cut -d' ' -f2-)
  songs+=("$build/DEMO.MOD")
fi

start_private_pulse "$work" first_sound || exit 1
# Silence played throughout keeps the null sink awake at a short period, as a sound card
# in use is: an idle one wakes at its old, long period first.
pacat --playback --raw --format=s16le --rate="$rate" --channels=2 --latency-msec=10 </dev/zero &
keeper=$!
# One tmux server for all the starts, so that its own start is not counted.
tmux -S "$socket" new-session -d -s idle -x 80 -y 24 "sleep 100000"

# The server's first recording of its monitor comes about a second late, whichever player
# it hears: one start, not counted, before the table.
python3 "$here/bench/first_sound.py" bench.monitor "$rate" "$socket" "$build/qvmod" "'$(realpath "${songs[0]}")'" >/dev/null
median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) print "none"; else print v[int((NR + 1) / 2)]}'; }
printf '%-40s %8s %8s %8s %8s\n' song bytes qvmod xmp openmpt123
for song in "${songs[@]}"; do
  song=$(realpath "$song")
  q=() x=() o=()
  for _ in $(seq "$runs"); do
    q+=("$(python3 "$here/bench/first_sound.py" bench.monitor "$rate" "$socket" "$build/qvmod" "'$song'")")
    x+=("$(python3 "$here/bench/first_sound.py" bench.monitor "$rate" "$socket" xmp -q "'$song'")")
    o+=("$(python3 "$here/bench/first_sound.py" bench.monitor "$rate" "$socket" openmpt123 -q "'$song'")")
  done
  printf '%-40s %8s %8s %8s %8s\n' "$(basename "$song")" "$(stat -c %s "$song")" \
    "$(printf '%s\n' "${q[@]}" | grep -v none | median)" \
    "$(printf '%s\n' "${x[@]}" | grep -v none | median)" \
    "$(printf '%s\n' "${o[@]}" | grep -v none | median)"
done
