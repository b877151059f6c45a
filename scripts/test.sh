#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test; builds the Debian package
# and checks what it holds; then the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, again under ThreadSanitizer, and a short
# fuzz run of the selection files and the path rules.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
package=$(scripts/package.sh)
tests/packaging/check_package.sh "$package"
scripts/sanitize.sh
scripts/tsan.sh
scripts/fuzz.sh 30
