#!/usr/bin/env bash
# Builds the Debian package of the installed program into build-package/
# (or the folder given as PACKAGE_BUILD_DIR) and prints the package's path.
# Install it with: sudo apt-get install ./<that path>
# The build takes the distribution's hardening flags (dpkg-buildflags, all
# of them) and the program is stripped as Debian strips it.
# BUILD_JOBS sets how many compilers run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev
build_dir=${PACKAGE_BUILD_DIR:-build-package}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { dpkg-buildflags --get "$1"; }
# Given on the command line, not in the environment: CMake reads CXXFLAGS
# only when a build folder is first configured.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" \
  -DBACKUP_INSTALL_STRIPPED=ON -DBUILD_TESTING=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build_dir" -j "${BUILD_JOBS:-$(nproc)}" --target drawing-backup program_icons package_documents >&2
(cd "$build_dir" && rm -f ./*.deb && cpack -G DEB >&2)
ls "$(cd "$build_dir" && pwd)"/*.deb
