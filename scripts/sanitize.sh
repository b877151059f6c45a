#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or BUILD_DIR) and runs the whole test suite there. Options
# given go to CMake in place of that choice (scripts/tsan.sh gives
# ThreadSanitizer's).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-asan}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A race ends the process that has it, a forked child included, so the test
# around it fails rather than passing with a report in its output. Set for
# the build too, which runs a tool of its own (the icon's drawing).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
cmake -S . -B "$build_dir" "${@:--DBACKUP_SANITIZE=ON}" >/dev/null
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
