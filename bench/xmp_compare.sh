#!/usr/bin/env bash
# Renders one real 4-channel song to WAV with qvmod (headless, text view) and with Debian's
# xmp, the same length each, side by side: several runs each, medians and their ratio.
#   bench/xmp_compare.sh [QVMOD [SONG [SECONDS [RUNS]]]]
# Defaults: build/qvmod; The_Last_V8.mod from freedroid-data (fetched as the real-song
# tests fetch it); 120 s of sound, shorter than the song in either player; 5 runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qvmod=${1:-$root/build/qvmod}
song=${2:-}
seconds=${3:-120}
runs=${4:-5}

command -v xmp >/dev/null || { echo "xmp is not installed (apt-get install xmp)" >&2; exit 1; }
[ -x "$qvmod" ] || { echo "no qvmod at $qvmod" >&2; exit 1; }
if [ -z "$song" ]; then
  songs=$(dirname "$qvmod")/real-songs
  bash "$root/tests/real_songs/fetch.sh" "$songs" || { echo "cannot fetch the songs" >&2; exit 1; }
  song=$songs/unpacked/usr/share/games/freedroid/sound/The_Last_V8.mod
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wall-clock seconds of one run of the command, its output thrown away.
seconds_of() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true  # qvmod ends with 255 when its time limit stops it
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

qvmod_cmd=("$qvmod" --headless --time-limit "$seconds" --wav "$out/qvmod.wav" "$song")
xmp_cmd=(xmp --quiet --time "$seconds" -o "$out/xmp.wav" "$song")
q=() x=()
for ((i = 0; i < runs; i++)); do
  q+=("$(seconds_of "${qvmod_cmd[@]}")")
  x+=("$(seconds_of "${xmp_cmd[@]}")")
done
qm=$(median "${q[@]}")
xm=$(median "${x[@]}")

echo "song: $song, $seconds s of sound, $runs runs each, interleaved"
echo "qvmod: ${qvmod_cmd[*]}"
echo "xmp:   ${xmp_cmd[*]}"
printf 'qvmod runs (ms): %s\n' "${q[*]}"
printf 'xmp runs (ms):   %s\n' "${x[*]}"
printf 'WAV sizes: qvmod %s bytes (19294 Hz), xmp %s bytes (44100 Hz)\n' \
  "$(stat -c %s "$out/qvmod.wav")" "$(stat -c %s "$out/xmp.wav")"
awk -v q="$qm" -v x="$xm" 'BEGIN {
  printf "median: qvmod %d ms, xmp %d ms; qvmod takes %.2f times as long as xmp\n", q, x, q / (x > 0 ? x : 1)
}'
