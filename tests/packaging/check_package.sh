#!/usr/bin/env bash
# Checks a built Debian package: the program, its desktop entry, its icon at
# 16 and 32 pixels, the systemd user units, its manual page, copyright and
# changelog, the dependencies it declares, that its removal takes away the
# links enabling its units for every user, and that lintian finds nothing in
# it (no error, warning, information or pedantic note that is not overridden).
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
  usr/share/man/man1/drawing-backup.1.gz
  usr/share/doc/brisquel-drawing-backup/copyright
  usr/share/doc/brisquel-drawing-backup/changelog.gz
  usr/lib/systemd/user/drawing-backup-failed.service
  usr/libexec/brisquel-drawing-backup/drawing-backup-notify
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
            'Icon=brisquel-drawing-backup' 'Type=Application' 'StartupWMClass=drawing-backup'; do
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
grep -qE '^Keywords=[^;]+;' "$entry" || fail "the desktop entry has no Keywords"
version=$(dpkg-deb -f "$deb" Version)
changelog=$content/usr/share/doc/brisquel-drawing-backup/changelog.gz
changelog_version=$(zcat "$changelog" | sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is $changelog_version, the package $version"
zcat "$content/usr/share/man/man1/drawing-backup.1.gz" | grep -qF '\-\-backup' \
  || fail "the manual page does not tell --backup"

# Removal: links that enable the units for every user go with the package;
# a link of that name to another unit, and other links, stay.
root=$(mktemp -d)
trap 'rm -rf "$content" "$root"' EXIT
wants=$root/etc/systemd/user/timers.target.wants
mkdir -p "$wants" "$root/etc/systemd/user/default.target.wants"
ln -s /usr/lib/systemd/user/drawing-backup.timer "$wants/drawing-backup.timer"
ln -s /usr/lib/systemd/user/drawing-backup.service "$root/etc/systemd/user/default.target.wants/drawing-backup.service"
ln -s /usr/lib/systemd/user/other.timer "$wants/other.timer"
ln -s /etc/systemd/user/drawing-backup.timer "$root/etc/systemd/user/default.target.wants/drawing-backup.timer"
dpkg-deb -e "$deb" "$root/control"
DPKG_ROOT=$root "$root/control/postrm" remove
left=$(cd "$root/etc" && find . -type l | sort | tr '\n' ' ')
kept="./systemd/user/default.target.wants/drawing-backup.timer ./systemd/user/timers.target.wants/other.timer "
[ "$left" = "$kept" ] || fail "after removal the links left are: $left"
DPKG_ROOT=$root "$root/control/postrm" purge || fail "postrm purge failed once the links were gone"

# Lintian warns against being run as root; the package is read as nobody,
# from a copy in a folder nobody may enter and there as the current folder:
# the checkout, the package in it, may be in a folder closed to others
# (/root).
as_nobody=()
lint_deb=$deb
if [ "$(id -u)" -eq 0 ]; then
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp)
  lint_dir=$(mktemp -d)
  trap 'rm -rf "$content" "$root" "$lint_dir"' EXIT
  chmod 0755 "$lint_dir"
  lint_deb=$lint_dir/$(basename "$deb")
  install -m 0644 "$deb" "$lint_deb"
fi
lintian_out=$(cd "$(dirname "$lint_deb")" && "${as_nobody[@]}" lintian --display-level '>=pedantic' \
  --fail-on error,warning,info,pedantic "$lint_deb" 2>&1) || fail "lintian: $lintian_out"
echo "lintian: no tags${lintian_out:+ (${lintian_out//$'\n'/; })}"
grep -qxF 'ExecStart=/usr/libexec/brisquel-drawing-backup/drawing-backup-notify' \
  "$content/usr/lib/systemd/user/drawing-backup-failed.service" \
  || fail "the failure unit does not start the installed notifier"
grep -qxF 'OnFailure=drawing-backup-failed.service' "$content/usr/lib/systemd/user/drawing-backup.service" \
  || fail "a failed run of the service tells nobody"
echo "package checked: $deb ($(wc -l <<<"$files") entries; Depends: $depends)"
