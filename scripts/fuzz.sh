#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for a bounded time: scripts/fuzz.sh [seconds per target, default 60].
# Prints the inputs run and the crashes of each; exits non-zero on a crash,
# leaving the crashing inputs in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=build-fuzz

CXX=clang++ cmake -S tests/fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 tests/fuzz/make_seeds.py "$work/seeds"
mkdir -p "$build_dir/crashes"
# The runs write selection files and copies; a memory-backed folder keeps
# their flushes cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=$(mktemp -d /dev/shm/backup-fuzz-XXXXXX)
  trap 'rm -rf "$work" "$TMPDIR"' EXIT
fi

status=0
for target in selection_fuzz path_rules_fuzz; do
  seeds="$work/seeds/${target%_fuzz}"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  log="$work/$target.log"
  crashes=0
  # The large seeds run once as they stand; fuzzing keeps to shorter inputs.
  if ! "$build_dir/$target" -artifact_prefix="$build_dir/crashes/$target-" "$seeds"/large/* >"$log" 2>&1; then
    crashes=1
  fi
  if ! "$build_dir/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build_dir/crashes/$target-" \
      "$corpus" "$seeds" >>"$log" 2>&1; then
    crashes=$((crashes + 1))
  fi
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz $target: ${seconds}s, inputs run ${inputs:-0}, crashes $crashes"
  if [ "$crashes" -ne 0 ]; then
    status=1
    grep -E 'ERROR|==[0-9]+==|SUMMARY|Test unit written' "$log" | head -20 >&2 || true
  fi
done
exit $status
