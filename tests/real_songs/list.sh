#!/usr/bin/env bash
# Prints the path of every real song of the tests, one a line: the MOD files of the
# packages fetch.sh provides into CACHE, and the songs of triplane's fokker.dks, cut out
# into OUT. Exits non-zero when the packages cannot be had.
#   tests/real_songs/list.sh CACHE OUT
set -u
cache=${1:?usage: list.sh CACHE OUT}
out=${2:?usage: list.sh CACHE OUT}
bash "$(dirname "$0")/fetch.sh" "$cache" >/dev/null 2>&1 || exit 1
games=$cache/unpacked/usr/share/games
find "$games" -iname '*.mod' | sort
mkdir -p "$out"
python3 "$(dirname "$0")/cut_triplane.py" "$games/triplane/fokker.dks" "$out"
for f in "$out"/*.mod; do [ -f "$f" ] && echo "$f"; done
exit 0
