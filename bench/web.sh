#!/usr/bin/env bash
# The web build's figures beside the Linux build's:
# - CPU per audio second of a headless render under node and on Linux (the CPU of a long
#   render less that of a short one, over the audio between them), medians of RUNS;
# - the page's qvmod.wasm, gzipped;
# - the page's CPU while it plays the demo (all of Chromium's processes, as a share of one
#   core), and whether its sound kept the card's rate, once on an idle machine and once
#   under `stress-ng --cpu $(nproc)`; and beside it what the browser itself costs for the
#   sound alone and for the canvas alone.
#
#   bench/web.sh BUILD_DIR BUILD_WEB_DIR [RUNS]
#
# Needs scripts/build_web.sh --tests, and stress-ng.
set -euo pipefail
build=$(cd "${1:?usage: web.sh BUILD_DIR BUILD_WEB_DIR [RUNS]}" && pwd)
web=$(cd "${2:?usage: web.sh BUILD_DIR BUILD_WEB_DIR [RUNS]}" && pwd)
runs=${3:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/DEMO.MOD" "$work/"

cpu_of() {  # prints the user+system seconds of a command, to the millisecond
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

short=10 long=60
for side in linux node; do
  command=("$build/qvmod")
  [ $side = node ] && command=(node "$web/qvmod-node.js")
  for ((i = 0; i < runs; ++i)); do
    a=$(cd "$work" && cpu_of "${command[@]}" --headless --time-limit $short --quiet-end --wav a.wav DEMO.MOD)
    b=$(cd "$work" && cpu_of "${command[@]}" --headless --time-limit $long --quiet-end --wav b.wav DEMO.MOD)
    echo "$a $b" | awk -v s=$short -v l=$long '{ printf "%.1f\n", 1e6 * ($2 - $1) / (l - s) }'
  done | median > "$work/$side.us"
done
linux_us=$(cat "$work/linux.us")
node_us=$(cat "$work/node.us")
echo "CPU per audio second (demo, medians of $runs, $(nproc) cores):"
echo "  Linux $linux_us us, node $node_us us: $(awk -v a="$node_us" -v b="$linux_us" 'BEGIN { printf "%.2f", a / b }') x"
echo "qvmod.wasm: $(stat -c %s "$web/qvmod.wasm") bytes, $(gzip -9c "$web/qvmod.wasm" | wc -c) gzipped"

echo "The browser alone, 20 s of each of the page's kinds of work (bench/web_floor.html):"
node "$here/bench/web_page_cpu.mjs" "$web" "silence through the worklet" "web_floor.html?work=sound"
node "$here/bench/web_page_cpu.mjs" "$web" "a canvas put 30 times a second" "web_floor.html?work=canvas"
echo "The page playing the demo for 20 s:"
node "$here/bench/web_page_cpu.mjs" "$web" idle
stress-ng --cpu "$(nproc)" --quiet &
stress=$!
sleep 1
node "$here/bench/web_page_cpu.mjs" "$web" "under stress-ng --cpu $(nproc)"
kill $stress
wait $stress 2>/dev/null || true
