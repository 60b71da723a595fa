#!/bin/sh
# run_fuzz.sh BINARY SECONDS CORPUS SCRATCH [fresh]
# Runs one fuzz target for SECONDS over CORPUS (the seeds in the tree, never written to). New
# inputs go to SCRATCH/corpus, a crashing input to SCRATCH/crashes, the log to SCRATCH/log.
# With "fresh" the scratch folder starts empty, so a regression run always does the same work.
set -eu
bin=$1 seconds=$2 corpus=$3 scratch=$4
name=$(basename "$bin")
[ "${5:-}" = fresh ] && rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/crashes"
set -- -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$scratch/crashes/"
dict=$(dirname "$0")/$name.dict
[ -f "$dict" ] && set -- "$@" -dict="$dict"
status=0
"$bin" "$@" "$scratch/corpus" "$corpus" >"$scratch/log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$scratch/log"
  echo "$name: FAILED (exit $status); input kept in $scratch/crashes/, log in $scratch/log"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/log")
found=$(ls "$scratch/corpus" | wc -l)
echo "$name: ok, ${runs:-?} runs in ${seconds}s, $found inputs of its own kept in $scratch/corpus"
