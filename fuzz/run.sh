#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ with clang and the address and undefined-
# behaviour sanitizers, and runs each for SECONDS, FUZZ_JOBS at a time (default: one per
# processor). Fails on any finding; the input that caused it is left in
# build-fuzz/fuzz-findings/. The inputs that found new paths stay in build-fuzz/fuzz-corpus/
# for the next run.
# Usage: fuzz/run.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS}
jobs=${FUZZ_JOBS:-$(nproc)}
build=build-fuzz

CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVMOD_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all
targets=()
for source in fuzz/*_fuzz.cpp; do
  name=${source#fuzz/}
  targets+=("${name%_fuzz.cpp}")
done

mkdir -p "$build/fuzz-logs" "$build/fuzz-findings"

fuzz_one() {
  local name=$1 seeds=()
  [ -d "$build/fuzz-seeds/$name" ] && seeds+=("$build/fuzz-seeds/$name")
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  mkdir -p "$build/fuzz-corpus/$name"
  if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$name-" "$build/fuzz-corpus/$name" "${seeds[@]}" \
      >"$build/fuzz-logs/$name.log" 2>&1; then
    echo ok >"$build/fuzz-logs/$name.result"
  else
    echo FINDING >"$build/fuzz-logs/$name.result"
  fi
}
export -f fuzz_one
export build seconds
rm -f "$build"/fuzz-logs/*.result
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}'

failed=0 passed=0
printf '%-14s %12s %10s  %s\n' target inputs 'inputs/s' result
for name in "${targets[@]}"; do
  log=$build/fuzz-logs/$name.log
  result=$(cat "$build/fuzz-logs/$name.result" 2>/dev/null || echo 'did not run')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-14s %12s %10s  %s\n' "$name" "${runs:--}" "${rate:--}" "$result"
  if [ "$result" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "--- $log" && tail -40 "$log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
