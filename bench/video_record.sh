#!/usr/bin/env bash
# --video against the ffmpeg program: the demo song recorded headless with its three views
# (text, oscilloscope, spectrum) for 60 s of virtual time at the defaults (.mkv, H.264 +
# FLAC, 1280 x 800 at the VGA's 70 Hz), on two cores. The same frames and sound, taken
# from a lossless recording, are then encoded by ffmpeg at the same settings; what it
# spends decoding that recording is measured alone and taken off. qvmod's own share is
# what its recording costs beyond ffmpeg's encoding: the PC, drawing, scaling, resampling.
# Figures are medians of the runs, wall seconds and CPU seconds (user + sys).
#
#   bench/video_record.sh BUILD_DIR [RUNS]
#
# Needs the ffmpeg program (Debian ffmpeg; the benchmark's only) and taskset; perf, if
# installed, splits qvmod's CPU time by library.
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
# The settings qvmod's .mkv uses (src/host/video_encoder.cpp).
encode=(-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -colorspace smpte170m -g 280
        -c:a flac -sample_fmt s16)

# Runs a command, adding "WALL CPU" to the file named first.
timed() {
  local out=$1; shift
  /usr/bin/time -f "%e %U %S" -o "$work/t" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/t" | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' >> "$out"
}
median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }

"${record[@]}" --video-lossless --video "$work/lossless.mkv" >/dev/null 2>&1 || true
for ((i = 0; i < runs; ++i)); do
  rm -f "$work/qvmod.mkv" "$work/ffmpeg.mkv"
  timed "$work/qvmod" "${record[@]}" --video "$work/qvmod.mkv"
  timed "$work/ffmpeg" taskset -c "$cores" ffmpeg -nostdin -i "$work/lossless.mkv" "${encode[@]}" "$work/ffmpeg.mkv"
  timed "$work/decode" taskset -c "$cores" ffmpeg -nostdin -i "$work/lossless.mkv" -f null -
done

qw=$(median "$work/qvmod" 1); qc=$(median "$work/qvmod" 2)
fw=$(median "$work/ffmpeg" 1); fc=$(median "$work/ffmpeg" 2)
dw=$(median "$work/decode" 1); dc=$(median "$work/decode" 2)
echo "${seconds} s of virtual time on cores $cores, medians of $runs (wall s, CPU s):"
echo "  qvmod --video:                 $qw  $qc  ($(du -h "$work/qvmod.mkv" | cut -f1))"
echo "  ffmpeg, decoding + encoding:   $fw  $fc  ($(du -h "$work/ffmpeg.mkv" | cut -f1))"
echo "  ffmpeg, decoding alone:        $dw  $dc"
awk -v qw="$qw" -v qc="$qc" -v fw="$fw" -v fc="$fc" -v dw="$dw" -v dc="$dc" 'BEGIN {
  ew = fw - dw; ec = fc - dc
  printf "  encoding alone (difference):   %.2f  %.2f\n", ew, ec
  printf "  qvmod'\''s own share:            %.0f%% of the wall time, %.0f%% of the CPU time\n",
         100 * (qw - ew) / qw, 100 * (qc - ec) / qc
}'
# A direct look where perf is at hand: qvmod's CPU time by library, qvmod's own code
# being the executable (the C library and the kernel serve both it and the encoders).
if command -v perf >/dev/null; then
  perf record -q -o "$work/perf.data" -- "${record[@]}" --video "$work/perf.mkv" >/dev/null 2>&1 || true
fi
if [ -s "$work/perf.data" ]; then
  echo "  qvmod --video's CPU time by library (perf):"
  perf report -i "$work/perf.data" --no-children --sort dso -g none 2>/dev/null |
    awk '/%/ && $1 + 0 >= 0.5 { printf "    %7s  %s\n", $1, $2 }'
fi
