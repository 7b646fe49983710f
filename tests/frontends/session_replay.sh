#!/usr/bin/env bash
# A live session kept and played again: qvmod in tmux, on a loaded machine, with keys sent
# at irregular moments (views, rows, positions, channels, volume) and --record-keys; then
# the kept script played headless. The card's output and the final screen of both are
# the same, byte for byte.
#   session_replay.sh BUILD_DIR
set -u
build=$(realpath "${1:?usage: session_replay.sh BUILD_DIR}")
command -v tmux >/dev/null || { echo "no tmux"; exit 77; }
work=$(mktemp -d)
socket=qvmod_session_$$
stress=
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  [ -n "$stress" ] && kill "$stress" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if command -v stress-ng >/dev/null; then
  stress-ng --cpu "$(nproc)" --timeout 60s --quiet &
  stress=$!
fi

cat >"$work/live.sh" <<SCRIPT
cd '$work'
export SDL_AUDIODRIVER=dummy PULSE_SERVER=unix:/nonexistent/pulse/native
'$build/qvmod' --loops 0 --record-keys live.keys --wav live.wav --dump live.txt '$build/DEMO.MOD'
echo \$? >finished
sleep 120
SCRIPT
tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 "sh '$work/live.sh'"
for ((i = 0; i < 200; ++i)); do
  tmux -L "$socket" capture-pane -p | grep -q "Channel 1" && break
  sleep 0.1
done
# Keys with pauses of their own, none a multiple of another.
for step in "Enter 0.7" "Enter 1.3" "Enter 0.45" "Down 0.9" "Down 0.23" "PgDn 1.1" "Right 0.6" \
    "2 0.37" "2 0.8" "+ 0.52" "- 0.31" "Up 0.77" "PgUp 1.4" "Left 0.29" "Escape 0"; do
  tmux -L "$socket" send-keys "${step% *}"
  sleep "${step#* }"
done
for ((i = 0; i < 200; ++i)); do
  [ -s "$work/finished" ] && break
  sleep 0.1
done
[ -s "$work/finished" ] || { echo "the live run did not end"; exit 1; }
echo "live run: exit code $(cat "$work/finished"), $(grep -o ':[+-]' "$work/live.keys" | wc -l) key events kept"

(cd "$work" && "$build/qvmod" --headless --loops 0 --keys @live.keys --wav replay.wav \
  --dump replay.txt "$build/DEMO.MOD" >/dev/null 2>&1)
failed=0
for part in wav txt; do
  if cmp -s "$work/live.$part" "$work/replay.$part"; then
    echo "same: $part"
  else
    echo "DIFFER: $part"
    failed=$((failed + 1))
  fi
done
echo "$((2 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
