#!/usr/bin/env bash
# Installs the build into a staging prefix and runs the installed program as
# a user who cannot write its folder there (root becomes an unprivileged user
# for it), then as root, who can: the program must keep its selection files
# and its log in the user's data folder, back up from there, and leave the
# prefix as installed.
#   tests/packaging/staging_install_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
program=$prefix/bin/drawing-backup
[ -x "$program" ] || fail "no program at $program"

home=$work/home
data=$home/.local/share/brisquel-drawing-backup
jobs=$home/jobs
mkdir -p "$jobs"
echo plan >"$jobs/PLAN.DWG"
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod -R a-w "$prefix"
  as_user=()
fi
installed=$(find "$prefix" | sort)

run() { "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin "$program" --backup; }

# A timed run before the window was ever used: nothing to back up, and no
# selection file made, in the data folder or beside the program.
status=0
err=$(run 2>&1 >/dev/null) || status=$?
[ "$status" = 2 ] || fail "a first run with nothing saved exited $status"
grep -q "nothing to back up" <<<"$err" || fail "a first run with nothing saved said: $err"
[ ! -e "$data/velmora1.dat" ] && [ ! -e "$data/velmora.dat" ] || fail "selection files were made in $data"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data is not the user's alone"

# The selection a run in the window would have saved.
printf '%s\r\n' "$home/target" >"$data/velmora1.dat"
printf '%s\r\n' "$jobs" >"$data/velmora.dat"
out=$(run) || fail "backup exited $?"
[ "$out" = $'1 Files Processed\n1 Files Backed Up\n0 Files NOT Backed Up' ] || fail "backup printed: $out"
[ "$(cat "$home/target$jobs/PLAN.DWG")" = plan ] || fail "the drawing was not backed up"
grep -q "$jobs/PLAN.DWG - Backup Successfull" "$data/VelMora.log" || fail "no log line in $data/VelMora.log"
[ "$(find "$prefix" | sort)" = "$installed" ] || fail "the program wrote into its installed folder"

# Root, whom no permission bit keeps out of the prefix (a system cron job),
# keeps its files in its own data folder too.
if [ "$(id -u)" -eq 0 ]; then
  chmod -R u+w "$prefix"
  root_home=$work/root
  mkdir -p "$root_home/.local/share/brisquel-drawing-backup"
  chmod 700 "$root_home/.local/share/brisquel-drawing-backup"
  cp "$data/velmora1.dat" "$data/velmora.dat" "$root_home/.local/share/brisquel-drawing-backup/"
  out=$(env -i HOME="$root_home" PATH=/usr/bin:/bin "$program" --backup) || fail "root's backup exited $?"
  [ "$out" = $'1 Files Processed\n1 Files Backed Up\n0 Files NOT Backed Up' ] || fail "root's backup printed: $out"
  [ -s "$root_home/.local/share/brisquel-drawing-backup/VelMora.log" ] || fail "root's run left no log in its data folder"
  [ "$(find "$prefix" | sort)" = "$installed" ] || fail "root's run wrote into the installed folder"
fi
echo "staging install: the program keeps its files in $data"
