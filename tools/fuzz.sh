#!/usr/bin/env bash
# Runs each fuzz target of build/fuzz for SECONDS on a corpus seeded from the shipped assets.
# usage: tools/fuzz.sh SECONDS [PARALLEL]   (PARALLEL targets at a time, default 1)
# Any crash, leak or timeout fails; its input is kept in build/fuzz/findings/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds per target}
parallel=${2:-1}
build=build/fuzz
work=$build/corpus
mkdir -p "$work"

seed() {  # target, then files
  local target=$1
  shift
  mkdir -p "$work/$target"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$work/$target/" 2>/dev/null; done
  return 0
}
seed fuzz_tiled_level assets/levels/*.tmj assets/levels/*.tmx
seed fuzz_asset_json $(find assets -name '*.json')
seed fuzz_input_script tests/app/e2e/scripts/*
seed fuzz_store_open fuzz/seeds/store/*

run() {
  local target=$1
  local findings=$build/findings/$target
  mkdir -p "$findings"
  # Inputs as large as the shipped levels; a slow input counts as a finding (a hang).
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=131072 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work/$target" > "$build/$target.log" 2>&1
  local status=$?
  if [ $status -ne 0 ]; then
    echo "fuzz: $target FAILED (status $status); input kept in $findings, log $build/$target.log"
    tail -40 "$build/$target.log"
    return 1
  fi
  echo "fuzz: $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" |
    grep -o '[0-9]*$') runs in ${seconds}s, no finding"
}

targets=(fuzz_tiled_level fuzz_asset_json fuzz_input_script fuzz_store_open)
failed=0
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  pids=()
  for ((j = i; j < i + parallel && j < ${#targets[@]}; ++j)); do
    run "${targets[$j]}" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
done
exit $failed
