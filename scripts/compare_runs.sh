#!/usr/bin/env bash
# Runs two qvmod binaries headless on the same inputs and compares what each run leaves:
# the WAV, the final screen (--dump), standard output, standard error and the exit code.
# For changes that must keep the PC bit for bit.
#
#   scripts/compare_runs.sh OLD_QVMOD NEW_QVMOD [EXTRA_ARG...]
#
# Each binary is copied with the QVMOD.QVL beside it into a folder of its own, which also
# holds the demo song, so that both see the same files. EXTRA_ARGs go to the
# new side only (e.g. --gus-mem 256 shows that the check can fail). The inputs: every real
# song of the tests for 20 s (tests/real_songs/fetch.sh, the triplane songs cut out of
# fokker.dks), the demo under a key script with every key and all three views, the demo
# plain, the file selector left with Esc and with Alt-X, and a view change. With
# QVMOD_COMPARE_LOOPS=1 each real song is also rendered whole with --loops 1 and 2, so that
# where every song ends is compared too.
# A binary that records from the song's first row is given --whole-run, so that every
# side records on the PC's time axis.
# Prints one line per difference and "compare: N runs, K differ"; exits 1 when any differ.
set -u
old=$(realpath "${1:?usage: compare_runs.sh OLD_QVMOD NEW_QVMOD [EXTRA_ARG...]}")
new=$(realpath "${2:?usage: compare_runs.sh OLD_QVMOD NEW_QVMOD [EXTRA_ARG...]}")
shift 2
extra=("$@")
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

songs=()
cache=${QVMOD_SONGS:-$root/build/real-songs}
if list=$(bash "$root/tests/real_songs/list.sh" "$cache" "$out/triplane"); then
  while IFS= read -r f; do songs+=("$f"); done <<<"$list"
else
  echo "compare: the real songs cannot be had; only the demo runs" >&2
fi
for side in old new; do
  binary=${!side}
  for f in "$binary" "$(dirname "$binary")/QVMOD.QVL" "$(dirname "$new")/DEMO.MOD"; do
    [ -f "$f" ] || { echo "compare: no $f" >&2; exit 2; }
  done
  mkdir -p "$out/$side-bin"
  cp "$binary" "$out/$side-bin/qvmod"
  cp "$(dirname "$binary")/QVMOD.QVL" "$(dirname "$new")/DEMO.MOD" "$out/$side-bin/"
  printf -v "$side" '%s' "$out/$side-bin/qvmod"
  printf -v "${side}_whole" '%s' "$("$binary" --help 2>/dev/null | grep -o -m1 -- '--whole-run')"
done
demo=$out/new-bin/DEMO.MOD
keys="2:Enter 4:Enter 6:Enter 7:Down 7.5:Up 8:PgDn 8.5:PgUp 9:Left 9.5:Right 10:1 10.3:2"
keys+=" 10.6:3 11:4 11.3:5 11.6:6 12:7 12.3:8 13:KpPlus 13.3:KpMinus 14:Home 14.3:End"
keys+=" 14.6:Ins 15:Del 15.3:Space 15.6:Tab 16:Backspace 16.5:Shift+Up 17:Enter 18:Enter"
keys+=" 19:F1 20:Esc 21:Enter 23:Alt+X"

runs=0
differ=0
run() {  # FOLDER BINARY ARG...
  local into=$1 binary=$2
  shift 2
  mkdir -p "$into"
  (cd "$(dirname "$binary")" &&
    timeout 300 "$binary" --headless --wav "$into/sound.wav" --dump "$into/screen.txt" "$@" \
      >"$into/stdout" 2>"$into/stderr"
    echo $? >"$into/rc")
}
compare() {  # NAME ARG...
  local name=$1
  shift
  run "$out/old/$name" "$old" ${old_whole:+"$old_whole"} "$@"
  run "$out/new/$name" "$new" ${new_whole:+"$new_whole"} "$@" "${extra[@]}"
  runs=$((runs + 1))
  local which=""
  for f in sound.wav screen.txt stdout stderr rc; do
    cmp -s "$out/old/$name/$f" "$out/new/$name/$f" || which+=" $f"
  done
  if [ -n "$which" ]; then
    echo "differ: $name:$which"
    differ=$((differ + 1))
  fi
}
i=0
for song in "${songs[@]}"; do
  i=$((i + 1))
  compare "song$i-$(basename "$song")" --time-limit 20 --loops 0 "$song"
done
if [ -n "${QVMOD_COMPARE_LOOPS:-}" ]; then
  i=0
  for song in "${songs[@]}"; do
    i=$((i + 1))
    for loops in 1 2; do compare "loops$loops-song$i-$(basename "$song")" --loops "$loops" "$song"; done
  done
fi
compare demo-keys --time-limit 25 --loops 0 --keys "$keys" "$demo"
compare demo --time-limit 30 --loops 0 "$demo"
compare selector-esc --time-limit 12 --keys "2:Enter 5:Esc 7:Down 8:Enter 10:Esc 11:Esc"
compare selector-alt-x --time-limit 12 --keys "2:Down 3:Enter 6:Alt+X"
compare views --time-limit 8 --loops 0 --keys "2:Enter 5:Enter" "$demo"
echo "compare: $runs runs, $differ differ"
[ "$differ" -eq 0 ]
