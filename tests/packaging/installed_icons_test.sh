#!/usr/bin/env bash
# Installs the build into a staging prefix and checks the program's icon in
# the hicolor theme: a PNG of its own size at each size the theme's menus and
# docks ask for, and the scalable SVG.
#   tests/packaging/installed_icons_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
theme=$prefix/share/icons/hicolor
for size in 16 24 32 48 64 128 256; do
  png=$theme/${size}x${size}/apps/brisquel-drawing-backup.png
  [ -f "$png" ] || fail "no $png"
  # A PNG's width and height stand as 32-bit numbers after its 16th byte.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done
svg=$theme/scalable/apps/brisquel-drawing-backup.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "no SVG at $svg"
echo "icons installed: $(cd "$theme" && ls | paste -sd ' ')"
