#!/usr/bin/env bash
# Sets the machine up with what the program needs (a compiler, CMake, Qt),
# builds the program alone, and starts it. The tests and their tools are
# scripts/test.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --program
scripts/build.sh --program
exec build/drawing-backup "$@"
