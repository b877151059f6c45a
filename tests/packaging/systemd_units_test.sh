#!/usr/bin/env bash
# The systemd user units as a staging install leaves them: the timed run
# names a unit for its failure, installed beside it, whose command shows a
# desktop notification; systemd takes every unit as written (where
# systemd-analyze is at hand), the README's drop-in for another time too.
#   tests/packaging/systemd_units_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
units=$prefix/lib/systemd/user
for unit in drawing-backup.service drawing-backup.timer drawing-backup-failed.service; do
  [ -f "$units/$unit" ] || fail "no $unit in $units"
done
failed=$(sed -n 's/^OnFailure=//p' "$units/drawing-backup.service")
[ "$failed" = drawing-backup-failed.service ] || fail "the service names no unit for its failure: '$failed'"

# The failure unit's command, with a notify-send that records what it is
# given. Its quotes wrap whole words, which a shell reads as systemd does.
command=$(sed -n 's/^ExecStart=//p' "$units/$failed")
[[ $command == /usr/bin/notify-send\ * ]] || fail "the failure unit does not run notify-send: $command"
record() { printf '%s\n' "$@" >"$work/notified"; }
eval "record ${command#/usr/bin/notify-send }"
expected='--app-name=Brisquel Drawing Backup
--icon=brisquel-drawing-backup
--urgency=critical
Brisquel Drawing Backup
The timed backup did not back everything up. What it printed: journalctl --user -u drawing-backup.service'
[ "$(cat "$work/notified")" = "$expected" ] || fail "notify-send was given: $(cat "$work/notified")"

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd units checked (systemd-analyze not installed: not verified by systemd)"
  exit 0
fi
# Verified where the programs they start exist: the staged program, and a
# stand-in for notify-send.
checked=$work/checked
mkdir -p "$checked/drawing-backup.timer.d" "$work/runtime"
chmod 700 "$work/runtime"
program=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$units/drawing-backup.service")
sed "s|$program|$prefix/bin/drawing-backup|" "$units/drawing-backup.service" >"$checked/drawing-backup.service"
sed "s|/usr/bin/notify-send|/bin/true|g" "$units/$failed" >"$checked/$failed"
cp "$units/drawing-backup.timer" "$checked/"
printf '[Timer]\nOnCalendar=\nOnCalendar=*-*-* 12:15\n' >"$checked/drawing-backup.timer.d/time.conf"
XDG_RUNTIME_DIR=$work/runtime systemd-analyze verify --man=no --user \
  "$checked/drawing-backup.service" "$checked/$failed" "$checked/drawing-backup.timer" \
  || fail "systemd refuses the units"
systemd-analyze calendar '*-*-* 12:15' >/dev/null || fail "the README's time is no calendar time"
echo "systemd units checked and verified"
