#!/usr/bin/env bash
# Soak: a headless render of a looping song for HOURS of virtual time, with a key script
# that changes the view or the song position every few seconds.
#  - RSS is sampled at every virtual minute of sound, counted off the WAV stream itself
#    (the last minute may come after the process has ended); from the first minute on it
#    must stay within 1 MB.
#  - The WAV's length must match the run's virtual time, which the final dump states to the
#    microsecond. A day of sound is over 4 GiB, more than a WAV header can state, so the
#    stream goes through a FIFO and its bytes are counted. The card's first frames (before
#    the program sets 32 voices) add a constant, which a one-minute run of the same song
#    measures: the long run's frames minus its virtual time x 19293.75 must equal that
#    constant to less than a frame, the rounding of each run's last frame. Two frames lost
#    or gained always show; a single one in about half of the runs.
#  - The run ends by its time limit: exit code 255.
#
#   bench/soak.sh HOURS [BUILD_DIR]
set -euo pipefail
hours=${1:?usage: soak.sh HOURS [BUILD_DIR]}
build=$(cd "${2:-$(dirname "$0")/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly rate=19293.75          # the card's 32-voice frames per second
readonly minute_bytes=4630500   # a virtual minute of 16-bit stereo at that rate
readonly header_bytes=44
seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')
[ "$seconds" -ge 120 ] || { echo "soak: at least two virtual minutes" >&2; exit 2; }

# The demo song with its restart byte set to 0, so that it loops.
song=$work/LOOP.MOD
cp "$build/DEMO.MOD" "$song"
printf '\0' | dd of="$song" bs=1 seek=951 conv=notrunc status=none

# One action per step, cycling through the views and moving the song position; the step
# keeps the script under the 128 KiB a single argument may have.
step=$(( (seconds + 9999) / 10000 ))
[ "$step" -ge 4 ] || step=4
actions=(Enter PgDn Enter Right Enter PgUp Down Left)
script=""
for ((t = 2, i = 0; t < seconds; t += step, i++)); do
  script+="$t:${actions[i % ${#actions[@]}]} "
done

# Starts the song for $1 seconds with the script, the WAV into $2 and the final screen's
# dump, which states the virtual time at the end, into $3.
start() {
  "$build/qvmod" --headless --time-limit "$1" --keys "$script" --wav "$2" --dump "$3" "$song" \
    >/dev/null 2>>"$work/stderr" &
  pid=$!
}
finish() {
  exit_code=0
  wait "$pid" || exit_code=$?
}
end_time() { sed -n 's/^qvmod text screen 80 x 25 at \([0-9.]*\) s$/\1/p' "$1"; }
# Frames beyond the virtual time: the constant of the first frames, plus under one frame.
excess() { awk -v f="$1" -v t="$2" -v r="$rate" 'BEGIN { printf "%.3f", f - t * r }'; }

start 60 "$work/ref.wav" "$work/ref.txt"
finish
ref_frames=$(( ($(stat -c %s "$work/ref.wav") - header_bytes) / 4 ))
ref_excess=$(excess "$ref_frames" "$(end_time "$work/ref.txt")")

mkfifo "$work/soak.wav"
began=$(date +%s.%N)
start "$seconds" "$work/soak.wav" "$work/soak.txt"
bytes=0
: >"$work/rss"
exec 3<"$work/soak.wav"
while :; do
  n=$(head -c "$minute_bytes" <&3 | wc -c)
  bytes=$((bytes + n))
  [ "$n" -eq "$minute_bytes" ] || break
  awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" >>"$work/rss" 2>/dev/null || true
done
exec 3<&-
finish
took=$(awk -v b="$began" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - b }')

frames=$(( (bytes - header_bytes) / 4 ))
end=$(end_time "$work/soak.txt")
soak_excess=$(excess "$frames" "$end")
minutes=$(wc -l <"$work/rss")
read -r rss_first rss_min rss_max < <(awk 'NR == 1 { f = $1; lo = $1; hi = $1 }
  { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 } END { print f, lo, hi }' "$work/rss")

failed=0
check() {  # check WHAT OK DETAILS
  printf '%-8s %-4s %s\n' "$1" "$([ "$2" = 1 ] && echo ok || echo FAIL)" "$3"
  [ "$2" = 1 ] || failed=1
}
echo "soak: $hours h of virtual time ($end s at the end) in $took s; key step $step s"
check rss "$(awk -v n="$minutes" -v lo="$rss_min" -v hi="$rss_max" 'BEGIN { print (n > 0 && hi - lo <= 1024) }')" \
  "$minutes samples, one a virtual minute: first $rss_first kB, min $rss_min kB, max $rss_max kB"
check length "$(awk -v a="$soak_excess" -v b="$ref_excess" 'BEGIN { d = a - b; print (d > -1 && d < 1) }')" \
  "$frames frames; frames - time x $rate = $soak_excess, in a 60 s run $ref_excess"
check exit "$([ "$exit_code" = 255 ] && echo 1 || echo 0)" "exit code $exit_code (255: ended by the time limit)"
if [ -s "$work/stderr" ]; then
  echo "standard error:"
  sort "$work/stderr" | uniq -c
fi
exit $failed
