#!/usr/bin/env bash
# Runs each fuzz target of build/fuzz for SECONDS on a corpus seeded from the shipped assets and
# fuzz/seeds/<kind>/, with the dictionary fuzz/dict/<kind>.dict. First every file of
# fuzz/seeds/<kind>/ runs once on its own, whole: inputs that once crashed or hung are kept there
# (regression-*), and some are larger than the mutation limit.
# usage: tools/fuzz.sh SECONDS [PARALLEL [FORK]]   (PARALLEL targets at a time, default 1; FORK
# processes per target, default 0: one, in-process)
# FUZZ_BUILD names the build tree that holds fuzz/<target> (default build/fuzz; CI fuzzes in its
# sanitizer tree, which builds the targets beside the tests).
# Any crash, leak or timeout fails; its input is kept in <build>/findings/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds per target}
parallel=${2:-1}
fork=${3:-0}
build=${FUZZ_BUILD:-build/fuzz}
work=$build/corpus
mkdir -p "$work"

seed() {  # target, then files
  local target=$1
  shift
  mkdir -p "$work/$target"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$work/$target/" 2>/dev/null; done
  return 0
}
kind() {  # the seeds and dictionary of a target
  case $1 in
    fuzz_store_open) echo store ;;
    *) echo "${1#fuzz_}" ;;
  esac
}
seed fuzz_tiled_level assets/levels/*.tmj assets/levels/*.tmx fuzz/seeds/tiled_level/*
seed fuzz_asset_json $(find assets -name '*.json') fuzz/seeds/asset_json/*
seed fuzz_input_script tests/app/e2e/scripts/*
seed fuzz_store_open fuzz/seeds/store/*

# Every kept seed, whole and once: a regression fails here before any fuzzing.
replay() {
  local target=$1
  local seeds=(fuzz/seeds/$(kind "$target")/*)
  [ -e "${seeds[0]}" ] || return 0
  if ! "$build/fuzz/$target" -timeout=20 -rss_limit_mb=2048 "${seeds[@]}" \
      > "$build/$target.replay.log" 2>&1; then
    echo "fuzz: $target FAILED on a kept seed; log $build/$target.replay.log"
    tail -40 "$build/$target.replay.log"
    return 1
  fi
  echo "fuzz: $target: ${#seeds[@]} kept seeds replayed"
}

run() {
  local target=$1
  local findings=$build/findings/$target
  mkdir -p "$findings"
  replay "$target" || return 1
  local options=()
  local dict=fuzz/dict/$(kind "$target").dict
  [ -f "$dict" ] && options+=("-dict=$dict")
  [ "$fork" -gt 0 ] && options+=("-fork=$fork" "-ignore_crashes=0")
  # Inputs as large as the shipped levels; a slow input counts as a finding (a hang).
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=131072 -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" \
    "$work/$target" > "$build/$target.log" 2>&1
  local status=$?
  if [ $status -ne 0 ]; then
    echo "fuzz: $target FAILED (status $status); input kept in $findings, log $build/$target.log"
    tail -40 "$build/$target.log"
    return 1
  fi
  # The last status line: "#runs ... cov: edges ft: features corp: inputs/size ...".
  echo "fuzz: $target: no finding in ${seconds}s; $(grep -E '^#[0-9]+' "$build/$target.log" |
    tail -1 | sed -E 's/ +/ /g')"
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
