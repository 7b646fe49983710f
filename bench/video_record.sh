#!/usr/bin/env bash
# --video in each of its kinds (.mkv, .mp4, .webm): the demo song recorded headless with
# its three views (text, oscilloscope, spectrum) for 60 s of virtual time at the defaults
# (1280 x 800 at the VGA's 70 Hz), on two cores. The goal: each in at most half the
# recording's length of wall time. The quality of each is the SSIM and PSNR of its decoded
# frames against a lossless recording of the same run, in RGB.
#
# For .mkv the same frames and sound, taken from the lossless recording, are also encoded
# by ffmpeg at the same settings; what it spends decoding that recording is measured alone
# and taken off. qvmod's own share is what its recording costs beyond ffmpeg's encoding:
# the PC, drawing, scaling, the colour conversion, resampling.
# Figures are medians of the runs, wall seconds and CPU seconds (user + sys).
#
#   bench/video_record.sh BUILD_DIR [RUNS]
#
# Needs the ffmpeg program (Debian ffmpeg; the benchmark's only) and taskset; perf, if
# installed, splits qvmod's CPU time by library and by thread.
set -euo pipefail
build=$(cd "${1:?usage: video_record.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-3}
seconds=${BENCH_SECONDS:-60}
cores=${BENCH_CORES:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v ffmpeg >/dev/null || { echo "video_record: the ffmpeg program is missing" >&2; exit 1; }

third=$((seconds / 3))
record=(taskset -c "$cores" "$build/qvmod" --headless --time-limit "$seconds"
        --keys "$third:Enter $((2 * third)):Enter" "$build/DEMO.MOD")
# The settings qvmod's .mkv uses (src/host/video/video_encoder.cpp).
encode=(-c:v libx264 -preset ultrafast -crf 18 -pix_fmt yuv420p -colorspace smpte170m -g 280
        -c:a flac -sample_fmt s16)
kinds=(mkv mp4 webm)

# Runs a command, adding "WALL CPU" to the file named first.
timed() {
  local out=$1; shift
  /usr/bin/time -f "%e %U %S" -o "$work/t" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/t" | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' >> "$out"
}
median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }
# SSIM and PSNR of a recording's pictures against the lossless ones, in RGB; a WebM's
# frames have a row more above and below, which are cut off.
quality() {
  local crop=
  [ "${1##*.}" = webm ] && crop="crop=1280:800:0:2,"
  local filter="[0:v]${crop}format=gbrp,split[a][b];[1:v]format=gbrp,split[r][s];[a][r]ssim;[b][s]psnr"
  ffmpeg -nostdin -i "$1" -i "$work/lossless.mkv" -lavfi "$filter" -f null - 2>&1 |
    awk '/SSIM/ { for (i = 1; i <= NF; ++i) if ($i ~ /^All:/) { sub("All:", "", $i); s = $i } }
         /PSNR/ { for (i = 1; i <= NF; ++i) if ($i ~ /^average:/) { sub("average:", "", $i); p = $i } }
         END { printf "SSIM %s, PSNR %s dB", s, p }'
}

"${record[@]}" --video-lossless --video "$work/lossless.mkv" >/dev/null 2>&1 || true
for ((i = 0; i < runs; ++i)); do
  for k in "${kinds[@]}"; do
    rm -f "$work/qvmod.$k"
    timed "$work/qvmod-$k" "${record[@]}" --video "$work/qvmod.$k"
  done
  rm -f "$work/ffmpeg.mkv"
  timed "$work/ffmpeg" taskset -c "$cores" ffmpeg -nostdin -i "$work/lossless.mkv" "${encode[@]}" "$work/ffmpeg.mkv"
  timed "$work/decode" taskset -c "$cores" ffmpeg -nostdin -i "$work/lossless.mkv" -f null -
done

echo "${seconds} s of virtual time on cores $cores ($(nproc) in the machine), medians of $runs (wall s, CPU s):"
for k in "${kinds[@]}"; do
  w=$(median "$work/qvmod-$k" 1); c=$(median "$work/qvmod-$k" 2)
  goal=$(awk -v w="$w" -v s="$seconds" 'BEGIN { print (w <= s / 2) ? "within" : "beyond" }')
  printf '  qvmod --video .%-5s %6s %6s  (%s; %s; %s the goal of %s s)\n' "$k" "$w" "$c" \
    "$(du -h "$work/qvmod.$k" | cut -f1)" "$(quality "$work/qvmod.$k")" "$goal" "$((seconds / 2))"
done
qw=$(median "$work/qvmod-mkv" 1); qc=$(median "$work/qvmod-mkv" 2)
fw=$(median "$work/ffmpeg" 1); fc=$(median "$work/ffmpeg" 2)
dw=$(median "$work/decode" 1); dc=$(median "$work/decode" 2)
echo "  ffmpeg, decoding + encoding:   $fw  $fc  ($(du -h "$work/ffmpeg.mkv" | cut -f1))"
echo "  ffmpeg, decoding alone:        $dw  $dc"
awk -v qw="$qw" -v qc="$qc" -v fw="$fw" -v fc="$fc" -v dw="$dw" -v dc="$dc" 'BEGIN {
  ew = fw - dw; ec = fc - dc
  printf "  encoding alone (difference):   %.2f  %.2f\n", ew, ec
  printf "  qvmod'\''s own share of .mkv:    %.0f%% of the wall time, %.0f%% of the CPU time\n",
         100 * (qw - ew) / qw, 100 * (qc - ec) / qc
}'
# A direct look where perf is at hand: qvmod's CPU time by library, qvmod's own code
# being the executable (the C library and the kernel serve both it and the encoders), and
# by thread, the PC's own being the first.
for k in mkv webm; do
  command -v perf >/dev/null || break
  rm -f "$work/perf.data"
  perf record -q -o "$work/perf.data" -- "${record[@]}" --video "$work/perf.$k" >/dev/null 2>&1 || true
  [ -s "$work/perf.data" ] || continue
  echo "  qvmod --video .$k's CPU time by library, then by thread (perf):"
  perf report -i "$work/perf.data" --no-children --sort dso -g none 2>/dev/null |
    awk '/%/ && $1 + 0 >= 0.5 { printf "    %7s  %s\n", $1, $2 }'
  perf report -i "$work/perf.data" --no-children --sort pid -g none 2>/dev/null |
    awk '/%/ && $1 + 0 >= 0.5 { printf "    %7s  thread %s\n", $1, $2 }' | sort -k3,3n
done
