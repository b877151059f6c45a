#!/usr/bin/env bash
# The Windows step: cross-builds the whole program for 64-bit Windows with
# Debian's mingw-w64 (GoogleTest and a static Qt Widgets built for Windows
# first, where they are not built yet) and runs its tests under Wine with a
# private prefix. Prints the count of tests run under Wine.
#   scripts/windows-test.sh
# BUILD_WIN_DIR names the build folder (default build-win); QT_WIN_PREFIX
# where Qt for Windows is kept between runs (see scripts/windows-qt.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build_dir=${BUILD_WIN_DIR:-build-win}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

# The host's Qt tools serve Qt for Windows as its host tools; libgtest-dev
# brings GoogleTest's sources.
packages=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev ninja-build cmake qt6-base-dev libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

# GoogleTest for Windows, from the sources the host's libgtest-dev ships.
gtest=$build_dir/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build_dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build_dir/googletest" -j "$jobs" >/dev/null
  cmake --install "$build_dir/googletest" >/dev/null
fi

qt_start=$SECONDS
qt_prefix=$(scripts/windows-qt.sh)
echo "windows: Qt for Windows in $qt_prefix ($((SECONDS - qt_start)) s)"

# Qt's toolchain file wraps the one Qt was built with. Tests are listed when
# CTest runs, under Wine, not at build time.
build_start=$SECONDS
cmake -S . -B "$build_dir/program" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$build_dir/program" -j "$jobs"
echo "windows: program and tests built ($((SECONDS - build_start)) s)"

export WINEPREFIX=$build_dir/wineprefix
source scripts/wine-prefix.sh
export QT_QPA_PLATFORM=offscreen
test_log=$build_dir/ctest.log
status=0
ctest --test-dir "$build_dir/program" --output-on-failure -j "$jobs" 2>&1 | tee "$test_log" || status=$?
/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
summary=$(grep -E '^[0-9]+% tests passed' "$test_log" | tail -1 || true)
echo "windows: under Wine: ${summary:-no summary}"
exit $status
