#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as BUILD_DIR):
#   scripts/build.sh [--program] [CMAKE_OPTION...]
# everything, tests and benchmarks included; with --program only the program
# (build/drawing-backup), which needs neither GoogleTest nor any test tool.
# BUILD_JOBS caps how many compilers run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# A folder configured for one stays so until told otherwise: each says so.
testing=ON
targets=()
if [ "${1:-}" = --program ]; then
  testing=OFF
  targets=(--target drawing-backup)
  shift
fi
cmake -S . -B "$build_dir" -DBUILD_TESTING="$testing" "$@" >/dev/null
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}" "${targets[@]}"
