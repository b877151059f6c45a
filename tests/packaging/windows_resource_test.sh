#!/bin/sh
# Checks that each Windows executable carries the program's icon, with 16, 32,
# 48 and 256 pixel pictures, and its version information:
#   windows_resource_test.sh VERSION EXECUTABLE...
set -eu
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for exe in "$@"; do
  wrestool -l "$exe" >"$work/list"
  cat "$work/list"
  grep -q -- '--type=14' "$work/list" || fail "$exe lists no icon"
  wrestool -x -t14 "$exe" >"$work/icon.ico"
  sizes=" $(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')"
  for size in 16 32 48 256; do
    case "$sizes" in *" $size "*) ;; *) fail "$exe: no $size px picture in its icon (it has:$sizes)" ;; esac
  done
  # The strings of the version block are UTF-16.
  wrestool -x --raw -t16 "$exe" | tr -d '\000' >"$work/version"
  grep -aq "ProductNameBrisquel Drawing Backup" "$work/version" || fail "$exe: no product name"
  grep -aq "ProductVersion$version" "$work/version" || fail "$exe: no product version $version"
  grep -aq "LegalCopyrightCopyright [0-9]* Brisquel" "$work/version" || fail "$exe: no copyright"
  echo "$exe: icon of$sizes px, version $version"
done
