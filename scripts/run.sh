#!/usr/bin/env bash
# Sets the machine up, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/drawing-backup "$@"
