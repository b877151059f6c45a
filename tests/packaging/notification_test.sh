#!/usr/bin/env bash
# What the notifier of a failed timed run tells, from what the run printed:
# stand-ins for journalctl (the run's lines), busctl (what the notification
# server offers), notify-send (records what it is given, and the action the
# user chose) and xdg-open (records what it opens).
#   tests/packaging/notification_test.sh NOTIFIER
set -euo pipefail
notifier=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/data/brisquel-drawing-backup"
log=$work/data/brisquel-drawing-backup/VelMora.log
: >"$log"
cat >"$work/bin/journalctl" <<'STAND_IN'
#!/bin/sh
# Only the lines of the run whose invocation was asked for.
[ "$*" = "--user --no-pager --output=cat _SYSTEMD_INVOCATION_ID=run-7" ] && cat "$STAND_INS/printed"
STAND_IN
cat >"$work/bin/busctl" <<'STAND_IN'
#!/bin/sh
cat "$STAND_INS/capabilities"
STAND_IN
cat >"$work/bin/notify-send" <<'STAND_IN'
#!/bin/sh
printf '%s\n' "$@" >"$STAND_INS/notified"
cat "$STAND_INS/chosen" 2>/dev/null || true
STAND_IN
cat >"$work/bin/xdg-open" <<'STAND_IN'
#!/bin/sh
printf '%s\n' "$@" >"$STAND_INS/opened"
STAND_IN
chmod +x "$work/bin/"*

# notify "PRINTED" "CAPABILITIES" [CHOSEN]: runs the notifier as the failure
# unit does; what notify-send was given is in $work/notified.
notify() {
  printf '%s' "$1" >"$work/printed"
  printf '%s\n' "$2" >"$work/capabilities"
  rm -f "$work/notified" "$work/opened" "$work/chosen"
  [ $# -lt 3 ] || printf '%s\n' "$3" >"$work/chosen"
  STAND_INS=$work PATH="$work/bin:$PATH" XDG_DATA_HOME="$work/data" MONITOR_INVOCATION_ID=run-7 "$notifier" \
    || fail "the notifier failed"
}
expect_given() {
  [ "$(cat "$work/notified")" = "$1" ] || fail "$2: notify-send was given:
$(cat "$work/notified")"
}
plain='as 2 "body" "persistence"'
with_actions='as 3 "actions" "body" "body-markup"'
head='--app-name=Brisquel Drawing Backup
--icon=brisquel-drawing-backup'

# Files that failed: urgent, with the counts and the first failure line.
one_failed='02-01-2027 18.30 - /home/ann/jobs/plan.dwg - Permission denied
02-01-2027 18.30 - /home/ann/jobs/site.dwg - Permission denied
4 Files Processed
2 Files Backed Up
2 Files NOT Backed Up
'
notify "$one_failed" "$plain"
expect_given "$head
--urgency=critical
Brisquel Drawing Backup
The timed backup did not back everything up.
4 Files Processed, 2 Files Backed Up, 2 Files NOT Backed Up
First failure: 02-01-2027 18.30 - /home/ann/jobs/plan.dwg - Permission denied" "files failed"

# The drive not plugged in: no alarm.
notify "drawing-backup: Cannot back up to '/media/ann/stick': Device Unavailable
0 Files Processed
0 Files Backed Up
0 Files NOT Backed Up
" "$plain"
expect_given "$head
--urgency=normal
Brisquel Drawing Backup
The target's drive is not plugged in: nothing was backed up." "drive not plugged in"

# A source folder gone, every file backed up: told, not urgent; the
# program's own prefix left off.
notify "drawing-backup: the source folder /home/ann/old does not exist (renamed, or on a drive or share that is not mounted)
3 Files Processed
3 Files Backed Up
0 Files NOT Backed Up
" "$plain"
expect_given "$head
--urgency=normal
Brisquel Drawing Backup
The timed backup did not back everything up.
3 Files Processed, 3 Files Backed Up, 0 Files NOT Backed Up
First failure: the source folder /home/ann/old does not exist (renamed, or on a drive or share that is not mounted)" \
  "a missing source folder"

# Where the server offers actions: Open the Log, which opens the log when
# chosen; a body read as markup has a name's "<" and "&" escaped.
notify "02-01-2027 18.30 - /home/ann/a<b>&c.dwg - Permission denied
1 Files Processed
0 Files Backed Up
1 Files NOT Backed Up
" "$with_actions" log
expect_given "$head
--urgency=critical
--action=log=Open the Log
Brisquel Drawing Backup
The timed backup did not back everything up.
1 Files Processed, 0 Files Backed Up, 1 Files NOT Backed Up
First failure: 02-01-2027 18.30 - /home/ann/a&lt;b&gt;&amp;c.dwg - Permission denied" "a server with actions"
[ "$(cat "$work/opened" 2>/dev/null)" = "$log" ] || fail "the chosen action did not open the log"
notify "$one_failed" "$with_actions"
[ ! -e "$work/opened" ] || fail "the log was opened though no action was chosen"
rm "$log"
notify "$one_failed" "$with_actions"
grep -q -- '--action' "$work/notified" && fail "an action is offered for a log that is not there"

# Nothing to read back (no journal): the run is told with where to look.
notify "" "$plain"
expect_given "$head
--urgency=normal
Brisquel Drawing Backup
The timed backup did not back everything up. What it printed: journalctl --user -u drawing-backup.service" "no journal"
echo "notifications checked"
