#!/usr/bin/env bash
# Builds a static Qt Widgets for 64-bit Windows from Debian's qt6-base source
# package (the version of the host's Qt tools, which serve as its host tools)
# and installs it to a fixed prefix. A prefix that already holds a finished
# build of this same recipe is kept: the build runs only where it is missing.
#   scripts/windows-qt.sh            prints the prefix when done
# QT_WIN_PREFIX names the prefix (default /opt/qt6-win64-static).
# QT_WIN_JOBS caps the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${QT_WIN_PREFIX:-/opt/qt6-win64-static}
jobs=${QT_WIN_JOBS:-$(nproc)}
# Written last, so a build cut short is taken up again on the next call. It
# holds the recipe's fingerprint (this script and the toolchain file): a Qt
# built by another recipe is built anew.
stamp=$prefix/.complete
recipe=$(cat scripts/windows-qt.sh cmake/mingw-w64-x86_64.cmake | sha256sum | cut -d' ' -f1)

if [ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ]; then
  echo "$prefix"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive

# apt-get source needs a deb-src entry: one that mirrors the Debian entry the
# machine already has (same address, suites and key).
src_list=/etc/apt/sources.list.d/debian-src.sources
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
  awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    /URIs:[^\n]*\/debian[ \t]*(\n|$)/ { sub(/Types: deb/, "Types: deb-src"); print; exit }
  ' /etc/apt/sources.list.d/debian.sources >"$src_list"
  [ -s "$src_list" ] || { echo "no Debian entry to mirror as deb-src" >&2; exit 1; }
  apt-get update -qq
fi

work=${QT_WIN_WORK:-/var/tmp/qt6-win64-build}
rm -rf "$work"
mkdir -p "$work"
# The version of the host's Qt tools, which must match the library's.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
(cd "$work" && apt-get source -qq "qt6-base=$version" >"$work/source.log" 2>&1) || { cat "$work/source.log" >&2; exit 1; }
source_dir=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qt6-base-*' | head -1)
[ -n "$source_dir" ] || { echo "qt6-base source not unpacked" >&2; exit 1; }

# The installed qt.toolchain.cmake names the toolchain file Qt was built
# with, so that file lives inside the prefix, where it stays.
if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -f "$prefix/mingw-w64-x86_64.cmake" ]; then
  echo "$prefix holds something other than a Qt for Windows; set QT_WIN_PREFIX" >&2
  exit 1
fi
rm -rf "$prefix"
mkdir -p "$prefix"
cp cmake/mingw-w64-x86_64.cmake "$prefix/mingw-w64-x86_64.cmake"

# Only what Widgets and the window tests need, optimised for size (which
# also compiles faster than the default -O2). Traps: the repacked source has
# no wintab, so tablet events are off; OpenGL off needs INPUT_opengl=no too,
# or dynamic OpenGL stays on; Direct2D stays on, the Windows platform plugin
# does not link without it (its own Direct2D 1.1 plugin is not needed).
widgets_off=(style-stylesheet graphicsview graphicseffect mdiarea calendarwidget datetimeedit dial lcdnumber
  keysequenceedit colordialog fontdialog filedialog fscompleter wizard undoview columnview datawidgetmapper
  tablewidget treewidget splashscreen fontcombobox textbrowser
  syntaxhighlighter errormessage progressdialog toolbox statusbar)
gui_off=(textodfwriter textmarkdownreader textmarkdownwriter pdf movie jpeg gif ico)
features_off=()
for f in "${widgets_off[@]}" "${gui_off[@]}"; do features_off+=("-DFEATURE_$f=OFF"); done
cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
  -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_testlib=ON -DFEATURE_optimize_size=ON -DFEATURE_direct2d1_1=OFF "${features_off[@]}" \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
  >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -40 "$work/install.log" >&2; exit 1; }
rm -rf "$work"
echo "$recipe" >"$stamp"
echo "$prefix"
