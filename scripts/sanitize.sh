#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there; with "thread", builds the
# layers below the windows with ThreadSanitizer into build-tsan/ and runs
# their tests. BUILD_DIR names another build folder.
#   scripts/sanitize.sh [thread]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = thread ]; then
  build_dir=${BUILD_DIR:-build-tsan}
  cmake -S . -B "$build_dir" -DBACKUP_SANITIZE_THREAD=ON -DBACKUP_WINDOWS=OFF >/dev/null
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
else
  build_dir=${BUILD_DIR:-build-asan}
  cmake -S . -B "$build_dir" -DBACKUP_SANITIZE=ON >/dev/null
  export QT_QPA_PLATFORM=offscreen
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
