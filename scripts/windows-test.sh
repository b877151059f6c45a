#!/usr/bin/env bash
# The Windows step: cross-builds the program for 64-bit Windows with Debian's
# mingw-w64, statically, and runs its tests under Wine with a private prefix.
#   scripts/windows-test.sh                the whole program, the windows with
#                                          a static Qt Widgets for Windows
#                                          (built first where it is missing)
#   scripts/windows-test.sh --no-windows   platform/, engine/, the unattended
#                                          run and their tests, without Qt
# Then makes the installer and tries it (scripts/windows-installer.sh).
# Ends with "windows: under Wine: N% tests passed, F tests failed out of T".
# BUILD_WIN_DIR names the build folder (default build-win); BUILD_JOBS caps
# the parallel jobs (default: every core); QT_WIN_PREFIX where Qt for Windows
# is kept between runs (see scripts/windows-qt.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
with_windows=ON
case "${1:-}" in
  "") ;;
  --no-windows) with_windows=OFF ;;
  *) echo "usage: $0 [--no-windows]" >&2; exit 2 ;;
esac
build_dir=${BUILD_WIN_DIR:-build-win}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
jobs=${BUILD_JOBS:-$(nproc)}
step_start=$SECONDS

# The cross compiler (its POSIX thread model, which std::thread needs), Wine
# and the fonts Windows has (fonts-wine, which Wine only recommends), and for
# Qt's source dpkg-dev and ninja; the host's Qt tools serve Qt for Windows as
# its host tools. The installer is made by makensis, its icon by icotool,
# and tried through its window with xdotool.
scripts/setup.sh g++-mingw-w64-x86-64-posix wine64 fonts-wine dpkg-dev ninja-build nsis icoutils xdotool

toolchain=$PWD/cmake/mingw-w64-x86_64.cmake

# The program's icon, drawn by its own code in a native build of the drawing
# alone, gathered into the icon file both executables and the installer carry.
icon_start=$SECONDS
native_dir=$build_dir/native
cmake -S . -B "$native_dir" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native_dir" --target windows_icon -j "$jobs" >/dev/null
program_icon=$native_dir/packaging/brisquel-drawing-backup.ico
echo "windows: the program's icon drawn ($((SECONDS - icon_start)) s): $(icotool -l "$program_icon" | sed 's/.*--width=\([0-9]*\).*/\1/' | tr '\n' ' ')px"

# GoogleTest for Windows, from the sources the host's libgtest-dev ships.
gtest=$build_dir/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build_dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build_dir/googletest" -j "$jobs" >/dev/null
  cmake --install "$build_dir/googletest" >/dev/null
fi

if [ "$with_windows" = ON ]; then
  qt_start=$SECONDS
  qt_prefix=$(QT_WIN_JOBS=$jobs scripts/windows-qt.sh)
  echo "windows: Qt for Windows in $qt_prefix ($((SECONDS - qt_start)) s)"
  # Qt's toolchain file wraps the one Qt was built with.
  toolchain=$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake
  program_dir=$build_dir/program
else
  program_dir=$build_dir/core
fi

# Tests are listed when CTest runs them, under Wine, not at build time.
build_start=$SECONDS
cmake -S . -B "$program_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DBACKUP_WINDOWS="$with_windows" \
  -DBACKUP_PROGRAM_ICON="$program_icon" \
  -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$program_dir" -j "$jobs"
echo "windows: program and tests built ($((SECONDS - build_start)) s)"

# The tests of painted text run on the windows platform, which needs a
# display; the rest run offscreen.
source scripts/windows-display.sh
trap stop_windows_display EXIT
export WINEPREFIX=$build_dir/wineprefix
source scripts/wine-prefix.sh
export QT_QPA_PLATFORM=offscreen
test_log=$build_dir/ctest.log
status=0
# Under a burst of programs started at once Wine now and then fails a
# CreateProcess with "Internal error" before any of the program's code runs:
# a test that fails is run once more, and counts as failed only when it
# fails again.
ctest --test-dir "$program_dir" --output-on-failure -j "$jobs" --repeat until-pass:2 2>&1 | tee "$test_log" ||
  status=$?
if [ "$with_windows" = ON ]; then
  scripts/windows-installer.sh "$program_dir" "$program_icon" || status=1
fi
/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true  # the prefix's server, if it is still there
summary=$(grep -E '^[0-9]+% tests passed' "$test_log" | tail -1 || true)
echo "windows: the step took $((SECONDS - step_start)) s"
echo "windows: under Wine: ${summary:-no summary}"
exit $status
