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
# The suppressions are read by every program the tests start, also those
# that drop to another user: a copy of them lies where anyone may read it,
# since a checkout may be in a folder only its owner can enter (as /root).
suppressions=$(mktemp /tmp/tsan-suppressions.XXXXXX)
trap 'rm -f "$suppressions"' EXIT
cp scripts/tsan-suppressions.txt "$suppressions"
chmod 0644 "$suppressions"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions"
cmake -S . -B "$build_dir" "${@:--DBACKUP_SANITIZE=ON}" >/dev/null
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
