#!/usr/bin/env bash
# An installed tree: its files are in place, the manual page and the desktop entry pass
# their checkers, completion offers options and songs, and the installed binary renders
# the demo exactly as the build tree's does.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "installed tree: $*" >&2; exit 1; }

DESTDIR=$scratch/dest cmake --install "$build" --prefix /usr >/dev/null
root=$scratch/dest/usr
for f in bin/qvmod share/qvmod/QVMOD.QVL share/man/man1/qvmod.1 share/applications/qvmod.desktop \
  share/bash-completion/completions/qvmod share/doc/qvmod/README.md; do
  [ -f "$root/$f" ] || fail "no $f"
done
[ ! -e "$root/bin/QVMOD.QVL" ] || fail "QVMOD.QVL beside the installed binary"

warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/qvmod.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
MANWIDTH=80 man -l "$root/share/man/man1/qvmod.1" 2>/dev/null | grep -q "EXIT STATUS" || fail "man -l renders no page"
for opt in $("$root/bin/qvmod" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
  grep -qF -- "${opt//-/\\-}" "$root/share/man/man1/qvmod.1" || fail "the manual page lacks $opt"
done
desktop-file-validate "$root/share/applications/qvmod.desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=audio/x-mod;' "$root/share/applications/qvmod.desktop" || fail "no audio/x-mod"

# Completion: options from --help; the values of the options with a fixed set, also after
# '='; video files after --video; folders, songs, archives and playlists, nothing else.
mkdir -p "$scratch/songs/sub"
touch "$scratch/songs/a.mod" "$scratch/songs/B.MOD" "$scratch/songs/notes.txt" "$scratch/songs/set.ZIP" \
  "$scratch/songs/c.mod.gz" "$scratch/songs/list.m3u" "$scratch/songs/demo.mkv"
offered=$(cd "$scratch/songs" && PATH=$root/bin:$PATH bash -c '
  complete() { :; }; compopt() { :; }
  source "$1"
  sorted() { printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; echo; }
  COMP_WORDS=(qvmod --fl); COMP_CWORD=1; _qvmod; echo "${COMPREPLY[*]}"
  COMP_WORDS=(qvmod ""); COMP_CWORD=1; _qvmod; sorted
  COMP_WORDS=(qvmod --cpu 3); COMP_CWORD=2; _qvmod; sorted
  COMP_WORDS=(qvmod --audio = ""); COMP_CWORD=3; _qvmod; sorted
  COMP_WORDS=(qvmod --gus-mem =); COMP_CWORD=2; _qvmod; sorted
  COMP_WORDS=(qvmod --video ""); COMP_CWORD=2; _qvmod; sorted
' _ "$root/share/bash-completion/completions/qvmod")
expected=$'--flac\nB.MOD a.mod c.mod.gz list.m3u set.ZIP sub \n386 \npulse sdl \n1024 256 512 768 \ndemo.mkv sub '
[ "$offered" = "$expected" ] || fail "completion offers: $offered"

# The installed binary finds its QVMOD.QVL in share/qvmod: the demo sounds as in the build.
"$root/bin/qvmod" --headless --wav "$scratch/installed.wav" "$build/DEMO.MOD" >"$scratch/out.txt" \
  || fail "the installed binary exits $?: $(cat "$scratch/out.txt")"
"$build/qvmod" --headless --wav "$scratch/built.wav" "$build/DEMO.MOD" >/dev/null
cmp -s "$scratch/installed.wav" "$scratch/built.wav" || fail "the installed binary renders the demo differently"
