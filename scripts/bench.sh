#!/usr/bin/env bash
# Sets the machine up, builds (Release) and times backup runs against cp, GNU
# parallel, xargs, rsync and rclone and the device's own write rate, second
# runs over a target that holds the first's copies, a share over SSH and runs
# kept to a few cores; the figures are printed and written into README.md's
# Benchmark section. Takes half an hour and about 12 GiB in /var/tmp.
#   scripts/bench.sh [--rounds N] [--dir FOLDER] [--only FIXTURE...]
# --only measures those fixtures alone: their rows in README.md are replaced or
# added, the others' stay with their earlier date.
# BENCH_BUILD_DIR names the build folder (default build-bench). BENCH_BEFORE
# names a revision whose engine is timed beside this one in the second runs
# and on the share (built in the build folder's name + "-before").
set -euo pipefail
cd "$(dirname "$0")/.."
# GNU parallel and rclone are contenders of the benchmark only.
scripts/setup.sh parallel rclone
build_dir=${BENCH_BUILD_DIR:-build-bench}
BUILD_DIR=$build_dir scripts/build.sh -DCMAKE_BUILD_TYPE=Release
before=()
if [ -n "${BENCH_BEFORE:-}" ]; then
  before_dir=$build_dir-before
  rm -rf "$before_dir/src"
  mkdir -p "$before_dir/src"
  git archive "$BENCH_BEFORE" | tar -x -C "$before_dir/src"
  cmake -S "$before_dir/src" -B "$before_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$before_dir" -j "${BUILD_JOBS:-$(nproc)}" --target engine_run
  before=(--before "$before_dir")
fi
exec python3 bench/bench.py --build "$build_dir" --readme README.md "${before[@]}" "$@"
