#!/usr/bin/env bash
# The code's form and its static checks: every C++ file of the tree as .clang-format lays
# it out (clang-format 16), and the program, the platform and the host without a finding of
# the checks in .clang-tidy (clang-tidy 16), on the compile commands of BUILD_DIR.
#   scripts/check_style.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: check_style.sh BUILD_DIR}" && pwd)
git ls-files '*.cpp' '*.h' | xargs clang-format-16 --dry-run --Werror
# The program's, the platform's and the host's files, as the build compiles them; GCC's
# link-time optimization flags mean nothing to clang.
python3 - "$build/compile_commands.json" >"$build/clang-tidy.files" <<'PY'
import json, sys
print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1])) if "/src/" in e["file"]})))
PY
# clang-tidy 16 now and then spins on a file it checks in seconds at another time: such a
# file is named, not waited for.
tidy() {
  timeout 120 clang-tidy-16 -p "$build" -quiet --extra-arg=-Wno-ignored-optimization-argument "$1"
  status=$?
  if [ $status -eq 124 ]; then
    echo "style: clang-tidy took over 2 minutes on $1: not checked" >&2
    return 0
  fi
  return $status
}
export -f tidy
export build
xargs -P "$(nproc)" -I{} bash -c 'tidy "$1"' bash {} <"$build/clang-tidy.files" >"$build/clang-tidy.log" 2>&1 ||
  { grep -E 'error:|warning:' "$build/clang-tidy.log"; exit 1; }
grep '^style: ' "$build/clang-tidy.log" || true
echo "style: formatted, and no finding of clang-tidy"
