#!/usr/bin/env bash
# The systemd user units as a staging install leaves them: the timed run
# names a unit for its failure, installed beside it, which starts the
# installed notifier; systemd takes every unit as written (where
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
# Without a start timeout a run stuck on a dead share would hold the unit,
# and so every later timer, for good.
timeout=$(sed -n 's/^TimeoutStartSec=//p' "$units/drawing-backup.service")
[[ $timeout =~ ^[0-9]+h$ ]] || fail "the service has no start timeout in hours: '$timeout'"

# The failure unit starts the notifier the install put in place (what it
# tells is the notification test's).
notifier=$(sed -n 's/^ExecStart=//p' "$units/$failed")
staged_notifier=$prefix/libexec/brisquel-drawing-backup/drawing-backup-notify
[ "$(basename "$notifier")" = drawing-backup-notify ] || fail "the failure unit does not start the notifier: $notifier"
[ -x "$staged_notifier" ] || fail "the notifier is not installed as a program at $staged_notifier"

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd units checked (systemd-analyze not installed: not verified by systemd)"
  exit 0
fi
# Verified where the programs they start exist: the staged program and
# notifier.
checked=$work/checked
mkdir -p "$checked/drawing-backup.timer.d" "$work/runtime"
chmod 700 "$work/runtime"
program=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$units/drawing-backup.service")
sed "s|$program|$prefix/bin/drawing-backup|" "$units/drawing-backup.service" >"$checked/drawing-backup.service"
sed "s|$notifier|$staged_notifier|" "$units/$failed" >"$checked/$failed"
cp "$units/drawing-backup.timer" "$checked/"
printf '[Timer]\nOnCalendar=\nOnCalendar=*-*-* 12:15\n' >"$checked/drawing-backup.timer.d/time.conf"
XDG_RUNTIME_DIR=$work/runtime systemd-analyze verify --man=no --user \
  "$checked/drawing-backup.service" "$checked/$failed" "$checked/drawing-backup.timer" \
  || fail "systemd refuses the units"
systemd-analyze calendar '*-*-* 12:15' >/dev/null || fail "the README's time is no calendar time"
echo "systemd units checked and verified"
