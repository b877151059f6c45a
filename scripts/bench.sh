#!/usr/bin/env bash
# Sets the machine up, builds (Release) and times backup runs against cp, GNU
# parallel, xargs and rsync and the device's own write rate; the figures are
# printed and written into README.md's Benchmark section. Takes half an hour
# and about 10 GiB in /var/tmp.
#   scripts/bench.sh [--rounds N] [--dir FOLDER] [--only FIXTURE...]
# --only measures those fixtures alone: their rows in README.md are replaced or
# added, the others' stay with their earlier date.
# BENCH_BUILD_DIR names the build folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
# GNU parallel is a contender of the benchmark only.
scripts/setup.sh parallel
build_dir=${BENCH_BUILD_DIR:-build-bench}
BUILD_DIR=$build_dir scripts/build.sh -DCMAKE_BUILD_TYPE=Release
exec python3 bench/bench.py --build "$build_dir" --readme README.md "$@"
