#!/usr/bin/env bash
# A headless run of the demo for 2 s of virtual time under valgrind, with a key script of
# 2000 taps still queued at the end: no invalid access at any moment, the exit included.
set -euo pipefail
qvmod=$1
demo=$2
if ! command -v valgrind >/dev/null; then
  echo "skipped: valgrind is not installed (scripts/setup.sh installs it)"
  exit 77
fi
keys=$(awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%.3f:Down ", 1 + i * 0.05 }')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
valgrind --error-exitcode=99 --fair-sched=yes --log-file="$log" \
  "$qvmod" --headless --time-limit 2 --keys "$keys" "$demo" >/dev/null 2>&1
code=$?
set -e
cat "$log"
if [ "$code" -ne 255 ]; then
  echo "expected the user break's exit code 255 at the time limit, got $code"
  exit 1
fi
grep -q "ERROR SUMMARY: 0 errors" "$log"
