#!/usr/bin/env bash
# The code's form and its static checks: every C++ file of the tree as .clang-format lays
# it out (clang-format 16), and the program, the platform and the host without a finding of
# the checks in .clang-tidy (clang-tidy 16), on the compile commands of BUILD_DIR.
#   scripts/check_style.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_style.sh BUILD_DIR}
git ls-files '*.cpp' '*.h' | xargs clang-format-16 --dry-run --Werror
# The optimizer's flags of GCC's link-time optimization mean nothing to clang.
run-clang-tidy-16 -p "$build" -j "$(nproc)" -quiet -extra-arg=-Wno-ignored-optimization-argument \
  "$PWD/src/" >"$build/clang-tidy.log" 2>&1 || { grep -E 'error:|warning:' "$build/clang-tidy.log"; exit 1; }
echo "style: formatted, and no finding of clang-tidy"
