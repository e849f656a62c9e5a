#!/usr/bin/env bash
# Runs a fuzz target for a bounded time over a copy of its seed corpus; any
# finding fails the run and leaves its input in the working folder.
#   run_fuzz_target.sh TARGET SEEDS SECONDS
set -euo pipefail
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
mkdir "$work/corpus"
status=0
"$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
  "$work/corpus" "$seeds" >"$work/log" 2>&1 || status=$?
grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)' "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 40 "$work/log"
  echo "finding kept in $work"
  exit 1
fi
rm -rf "$work"
