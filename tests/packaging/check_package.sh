#!/usr/bin/env bash
# Checks a built Debian package: the program, its desktop entry, its icon at
# 16 and 32 pixels, the systemd user units, and the dependencies it declares.
#   tests/packaging/check_package.sh PACKAGE.deb
set -euo pipefail
deb=$1
fail() { echo "FAIL: $deb: $*" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
icon=usr/share/icons/hicolor/%s/apps/brisquel-drawing-backup.png
expected=(
  usr/bin/drawing-backup
  usr/share/applications/brisquel-drawing-backup.desktop
  "$(printf "$icon" 16x16)"
  "$(printf "$icon" 32x32)"
  usr/lib/systemd/user/drawing-backup.service
  usr/lib/systemd/user/drawing-backup.timer
  usr/lib/systemd/user/drawing-backup-failed.service
)
for f in "${expected[@]}"; do
  grep -qxF "./$f" <<<"$files" || fail "no $f"
done

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 fonts-liberation; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done

recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qE "(^|, )libnotify-bin( |,|$)" <<<"$recommends" || fail "Recommends lacks libnotify-bin: $recommends"

content=$(mktemp -d)
trap 'rm -rf "$content"' EXIT
dpkg-deb -x "$deb" "$content"
entry=$content/usr/share/applications/brisquel-drawing-backup.desktop
for line in 'Name=Brisquel Drawing Backup' 'Categories=Utility;Archiving;' 'Exec=drawing-backup' \
            'Icon=brisquel-drawing-backup' 'Type=Application'; do
  grep -qxF "$line" "$entry" || fail "desktop entry lacks $line"
done
for size in 16 32; do
  png=$content/$(printf "$icon" "${size}x${size}")
  # A PNG's width and height stand as 32-bit numbers after its 16th byte.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done
grep -qxF 'ExecStart=/usr/bin/drawing-backup --backup' "$content/usr/lib/systemd/user/drawing-backup.service" \
  || fail "the service does not start /usr/bin/drawing-backup --backup"
grep -qxF 'OnFailure=drawing-backup-failed.service' "$content/usr/lib/systemd/user/drawing-backup.service" \
  || fail "a failed run of the service tells nobody"
echo "package checked: $deb ($(wc -l <<<"$files") entries; Depends: $depends)"
