#!/usr/bin/env bash
# Builds everything with ThreadSanitizer into build-tsan/ (or BUILD_DIR) and
# runs the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-tsan}
cmake -S . -B "$build_dir" -DBACKUP_THREAD_SANITIZE=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
