#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test; builds the Debian package
# and checks what it holds; then the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, again under ThreadSanitizer, a short fuzz
# run of the selection files and the path rules, and the Windows step: the
# program built for Windows and its tests run under Wine. BUILD_JOBS caps the
# compilers of every build it makes (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
ctest --test-dir build --output-on-failure -j "$(nproc)" 2>&1 | tee "$logs/native"
package=$(scripts/package.sh)
tests/packaging/check_package.sh "$package"
scripts/sanitize.sh
scripts/tsan.sh
scripts/fuzz.sh 30
scripts/windows-test.sh 2>&1 | tee "$logs/windows"

# "N% tests passed, F tests failed out of T" as "passed failed".
counts() {
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\2 \1/p' "$1" | tail -1 |
    awk '{ print $1 - $2, $2 }'
}
read -r native_passed native_failed < <(counts "$logs/native")
read -r wine_passed wine_failed < <(counts "$logs/windows")
echo "tests: native $native_passed passed, $native_failed failed; under Wine $wine_passed passed, $wine_failed failed"
echo "all: $((native_passed + wine_passed)) passed, $((native_failed + wine_failed)) failed"
