#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test; then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the suite below
# the windows under ThreadSanitizer, and a short fuzz run of the selection
# files and the path rules.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/sanitize.sh
scripts/sanitize.sh thread
scripts/fuzz.sh 30
