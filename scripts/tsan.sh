#!/usr/bin/env bash
# Builds everything with ThreadSanitizer into build-tsan/ (or BUILD_DIR) and
# runs the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-tsan} exec scripts/sanitize.sh -DBACKUP_THREAD_SANITIZE=ON
