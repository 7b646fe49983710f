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
python3 - "$games/triplane/fokker.dks" "$out" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0x14
while at + 23 <= len(data):
    name = data[at:at + 7].split(b'\0')[0]
    if not name:
        break
    offset, size = struct.unpack_from('<I', data, at + 7)[0], struct.unpack_from('<I', data, at + 15)[0]
    blob = data[offset:offset + size]
    if len(blob) > 1084 and blob[1080:1084] in (b'M.K.', b'6CHN', b'8CHN', b'FLT4', b'M!K!'):
        open(f"{sys.argv[2]}/{name.decode()}.mod", 'wb').write(blob)
    at += 23
PY
for f in "$out"/*.mod; do [ -f "$f" ] && echo "$f"; done
exit 0
