#!/usr/bin/env bash
# CPU time per second of sound, over every real song of the tests: qvmod rendering a WAV
# headless in the text view at the card's rate (19294 Hz), Debian's xmp at its default
# 44100 Hz and at 19294 Hz, and a tight mixing loop of as many voices as the song has
# channels (bench/mix_limit.cpp, built here with -O2). Every song plays SECONDS of sound in
# each, looping; the runs of the players alternate, and each figure is a song's median over
# RUNS, summed over the songs and divided by the seconds of sound each made.
#   bench/xmp_compare.sh [QVMOD [SECONDS [RUNS]]]
# Defaults: build/qvmod, 60 s, 3 runs. Needs xmp, python3 and g++.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qvmod=$(realpath "${1:-$root/build/qvmod}")
seconds=${2:-60}
runs=${3:-3}

command -v xmp >/dev/null || { echo "xmp is not installed (apt-get install xmp)" >&2; exit 1; }
[ -x "$qvmod" ] || { echo "no qvmod at $qvmod" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
songs=()
list=$(bash "$root/tests/real_songs/list.sh" "${QVMOD_SONGS:-$root/build/real-songs}" "$out/triplane") ||
  { echo "cannot fetch the songs" >&2; exit 1; }
while IFS= read -r f; do songs+=("$f"); done <<<"$list"
g++ -O2 -o "$out/mix_limit" "$root/bench/mix_limit.cpp"

# CPU seconds (user + system) of one run of the command, its output thrown away; spawned
# without a copy of the shell or of Python, whose own start is not counted.
cpu_of() {
  python3 -c '
import os, sys
null = os.open(os.devnull, os.O_RDWR)
pid = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ,
                      file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
_, _, usage = os.wait4(pid, 0)
print(f"{usage.ru_utime + usage.ru_stime:.6f}")' "$@"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Seconds of sound in a 16-bit stereo WAV at its rate.
wav_seconds() { python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' "$1"; }
channels_of() {
  case $(dd if="$1" bs=1 skip=1080 count=4 2>/dev/null) in
    6CHN) echo 6 ;; 8CHN) echo 8 ;; *) echo 4 ;;
  esac
}

players=(qvmod xmp44 xmp19 loop)
printf '%-28s %3s %8s %8s %8s %8s   (µs of CPU per second of sound)\n' song ch qvmod xmp44 xmp19 loop
declare -A total sound
for p in "${players[@]}"; do total[$p]=0; sound[$p]=0; total[$p.4]=0; total[$p.8]=0; done
for song in "${songs[@]}"; do
  ch=$(channels_of "$song")
  declare -A cpu=()
  for ((i = 0; i < runs; i++)); do
    cpu[qvmod]+=" $(cpu_of "$qvmod" --headless --loops 0 --time-limit "$seconds" --wav "$out/q.wav" "$song")"
    cpu[xmp44]+=" $(cpu_of xmp --quiet --loop --time "$seconds" -o "$out/x44.wav" "$song")"
    cpu[xmp19]+=" $(cpu_of xmp --quiet --loop --time "$seconds" -f 19294 -o "$out/x19.wav" "$song")"
    cpu[loop]+=" $(cpu_of "$out/mix_limit" "$ch" "$seconds")"
  done
  declare -A secs=([qvmod]=$(wav_seconds "$out/q.wav") [xmp44]=$(wav_seconds "$out/x44.wav")
                   [xmp19]=$(wav_seconds "$out/x19.wav") [loop]=$seconds)
  line=$(printf '%-28.28s %3s' "$(basename "$song")" "$ch")
  for p in "${players[@]}"; do
    # shellcheck disable=SC2086
    m=$(median ${cpu[$p]})
    total[$p]=$(awk -v a="${total[$p]}" -v b="$m" 'BEGIN { print a + b }')
    sound[$p]=$(awk -v a="${sound[$p]}" -v b="${secs[$p]}" 'BEGIN { print a + b }')
    [ "$ch" = 6 ] || total[$p.$ch]=$(awk -v a="${total[$p.$ch]}" -v b="$m" 'BEGIN { print a + b }')
    line+=$(awk -v m="$m" -v s="${secs[$p]}" 'BEGIN { printf " %8.0f", 1e6 * m / s }')
  done
  echo "$line"
done
echo
echo "$(nproc) cores, ${#songs[@]} songs, $seconds s of sound each, medians of $runs runs"
echo "qvmod: $qvmod --headless --loops 0 --time-limit $seconds --wav OUT SONG"
echo "xmp:   xmp --quiet --loop --time $seconds [-f 19294] -o OUT SONG"
per() { awk -v c="${total[$1]}" -v s="${sound[$1]}" 'BEGIN { printf "%.0f", 1e6 * c / s }'; }
q=$(per qvmod) x44=$(per xmp44) x19=$(per xmp19) l=$(per loop)
echo "over all songs, µs of CPU per second of sound: qvmod $q, xmp $x44 at 44100 Hz, $x19 at 19294 Hz, the loop $l"
awk -v q="$q" -v a="$x44" -v b="$x19" 'BEGIN {
  printf "qvmod against xmp: %.2f x at xmp'\''s default rate, %.2f x at the card'\''s rate\n", q / a, q / b }'
awk -v q4="${total[qvmod.4]}" -v l4="${total[loop.4]}" -v q8="${total[qvmod.8]}" -v l8="${total[loop.8]}" 'BEGIN {
  a = l4 > 0 ? sprintf("%.2f x", q4 / l4) : "-"
  b = l8 > 0 ? sprintf("%.2f x", q8 / l8) : "-"
  printf "qvmod against the loop: %s on 4-channel songs, %s on 8-channel songs\n", a, b }'
