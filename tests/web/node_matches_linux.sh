#!/usr/bin/env bash
# The node build's headless run against the Linux build's, byte for byte: the WAV, the
# final screen's dump, standard output and the exit code, for the demo and for a song
# under a key script. Node runs from another folder than its script, with no flag.
#   node_matches_linux.sh BUILD_WEB_DIR LINUX_BUILD_DIR
set -u
web=$(realpath "$1")
linux=$(realpath "$2")
if [ ! -f "$web/qvmod-node.js" ] || ! command -v node >/dev/null; then
  echo "no node build in $web (scripts/build_web.sh makes it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$linux/DEMO.MOD" "$work/"
bash "$(dirname "$0")/../real_songs/fetch.sh" "$linux/real-songs" >/dev/null 2>&1
song=$(find "$linux/real-songs/unpacked" -iname '*.mod' 2>/dev/null | sort | head -1)
[ -n "$song" ] && cp "$song" "$work/SONG.MOD" || cp "$linux/DEMO.MOD" "$work/SONG.MOD"

passed=0
failed=0
run_both() {  # NAME ARGS...
  local name=$1
  shift
  for side in linux node; do
    mkdir -p "$work/$side"
    local command=("$linux/qvmod")
    [ $side = node ] && command=(node "$web/qvmod-node.js")
    (cd "$work" && "${command[@]}" --headless --wav "$side/$name.wav" --dump "$side/$name.txt" "$@" \
      >"$side/$name.out" 2>"$side/$name.err"; echo $? >"$side/$name.code")
  done
  local differ=()
  for part in wav txt out err code; do
    cmp -s "$work/linux/$name.$part" "$work/node/$name.$part" || differ+=("$part")
  done
  if [ ${#differ[@]} -eq 0 ] && [ -s "$work/linux/$name.wav" ]; then
    echo "same: $name"
    passed=$((passed + 1))
  else
    echo "DIFFER: $name (${differ[*]:-no sound})"
    failed=$((failed + 1))
  fi
}

run_both demo --time-limit 20 --quiet-end DEMO.MOD
run_both keys --loops 1 --keys "4:Enter 8:PgDn 12:Esc" SONG.MOD
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
