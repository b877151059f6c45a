#!/usr/bin/env bash
# Makes the Windows installer and tries it under Wine, as a user would meet
# it: installs it silently, backs the saved selection up with the installed
# program (both entries, unattended) and through its window, then
# uninstalls it and checks what is left.
#   scripts/windows-installer.sh BUILD_FOLDER ICON
# BUILD_FOLDER is the Windows build (build-win/program), ICON the program's
# icon file. Needs WINEPREFIX with its server running, and DISPLAY (see
# scripts/windows-test.sh, which calls it). Prints the installer's path
# and figures; exits 1 at the first thing that does not hold.
set -euo pipefail
cd "$(dirname "$0")/.."
program_build=$(realpath "$1")
icon=$(realpath "$2")
work=$(dirname "$program_build")/installer
wine=/usr/lib/wine/wine64
version=$(sed -n 's/^project(BrisquelDrawingBackup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
fail() { echo "windows installer: FAIL: $*" >&2; exit 1; }
trap 'echo "windows installer: FAIL: line $LINENO: $BASH_COMMAND exited $?" >&2' ERR
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_variable() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# Waits up to a minute for `test` to hold.
wait_until() {
  local _
  for _ in $(seq 120); do eval "$1" && return 0; sleep 0.5; done
  return 1
}

window_program=
trap '[ -z "$window_program" ] || kill "$window_program" 2>/dev/null || true' EXIT
rm -rf "$work"
mkdir -p "$work/program"
# The installed program is stripped of the build's debugging information.
for exe in drawing-backup drawing-backup-unattended; do
  x86_64-w64-mingw32-strip -o "$work/program/$exe.exe" "$program_build/$exe.exe"
done
setup=$work/brisquel-drawing-backup-$version-setup.exe
start=$SECONDS
makensis -V2 -DVERSION="$version" -DPROGRAM="$work/program" -DICON="$icon" -DOUTPUT="$setup" \
  packaging/windows/installer.nsi >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log" >&2; fail "makensis"; }
echo "windows installer: $setup, $(($(stat -c %s "$setup") / 1024)) KiB, made in $((SECONDS - start)) s"

installed=$(unix_path "$(windows_variable ProgramW6432)\\Brisquel Drawing Backup")
shortcut=$(unix_path "$(windows_variable ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Brisquel Drawing Backup.lnk")
users_folder=$(unix_path "$(windows_variable LOCALAPPDATA)\\Brisquel Drawing Backup")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\BrisquelDrawingBackup'
# What an earlier try that failed midway left in this test's own prefix.
rm -rf "$installed" "$shortcut"
"$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true

start=$SECONDS
"$wine" "$setup" /S || fail "the installer exited $?"
installed_files=$(cd "$installed" && ls | paste -sd ' ')
[ "$installed_files" = "drawing-backup-unattended.exe drawing-backup.exe uninstall.exe" ] ||
  fail "Program Files holds: $installed_files"
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
grep -aq 'drawing-backup.exe' <(tr -d '\000' <"$shortcut") || fail "the Start menu entry does not start the program"
"$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry"
echo "windows installer: installed silently in $((SECONDS - start)) s: $installed_files; Start menu entry $(basename "$shortcut")"

# A drawing office of two folders, selected in the user's folder as a
# window's run would save it.
office=$work/office
mkdir -p "$office/jobs/2001" "$office/jobs/2002"
for name in PLAN.DWG site.dwg notes.txt; do echo "drawing $name" >"$office/jobs/2001/$name"; done
echo "drawing" >"$office/jobs/2002/Part.DwG"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
rm -rf "$users_folder"
save_selection() {
  mkdir -p "$users_folder"
  printf '%s\r\n' "$(winpath "$office/$1")" >"$users_folder/velmora1.dat"
  printf '%s\r\n' "$(winpath "$office/jobs/2001")" "$(winpath "$office/jobs/2002")" >"$users_folder/velmora.dat"
}
installed_w="C:\\Program Files\\Brisquel Drawing Backup"

for exe in drawing-backup drawing-backup-unattended; do
  save_selection "backup-$exe"
  status=0
  output=$(cd "$office" && "$wine" "$installed_w\\$exe.exe" --backup 2>&1) || status=$?
  copied=$(find "$office/backup-$exe" -type f | wc -l)
  [ "$status" -eq 0 ] && [ "$copied" -eq 3 ] || fail "$exe --backup: status $status, $copied copies: $output"
  grep -q 'PLAN.DWG' "$users_folder/VelMora.log" || fail "$exe --backup: no log in $users_folder"
  echo "windows installer: installed $exe --backup: status 0, $copied drawings copied, $(echo "$output" | tr -d '\r' | tail -1 | xargs)"
done

# The window: Enter starts the backup (the default button), the summary
# shows, and closing the windows by their frames (Alt+F4) ends the program.
save_selection backup-window
(cd "$office" && exec "$wine" "$installed_w\\drawing-backup.exe") >/dev/null 2>&1 </dev/null &
window_program=$!
find_window() { xdotool search --onlyvisible --name "Brisquel Drawing Backup" 2>/dev/null | grep -vx "${1:-none}" | head -1 || true; }
main_window=
for _ in $(seq 60); do main_window=$(find_window) && [ -n "$main_window" ] && break; sleep 0.5; done
[ -n "$main_window" ] || fail "the installed program's window did not appear"
sleep 1
xdotool key Return
summary=
for _ in $(seq 60); do
  # Not there at all until the run has made it.
  copied=$({ find "$office/backup-window" -type f 2>/dev/null || true; } | wc -l)
  summary=$(find_window "$main_window")
  [ "$copied" -eq 3 ] && [ -n "$summary" ] && break
  sleep 0.5
done
[ "$copied" -eq 3 ] && [ -n "$summary" ] || fail "Enter in the installed program's window did not run the backup to the summary"
xdotool key alt+F4
wait_until '[ -z "$(find_window "$main_window")" ]' || fail "Alt+F4 did not close the summary"
xdotool key alt+F4
wait_until '! kill -0 "$window_program" 2>/dev/null' || fail "Alt+F4 in the main window did not end the program"
echo "windows installer: installed program's window: Enter ran the backup ($copied drawings), Alt+F4 ended it"

# A copy of the installed program in a folder its user can write keeps its
# files beside itself.
mkdir -p "$office/copied"
cp "$installed/drawing-backup.exe" "$office/copied/"
printf '%s\r\n' "$(winpath "$office/backup-copied")" >"$office/copied/velmora1.dat"
cp "$users_folder/velmora.dat" "$office/copied/"
status=0
(cd "$office/copied" && "$wine" drawing-backup.exe --backup >/dev/null 2>&1) || status=$?
[ "$status" -eq 0 ] && [ -f "$office/copied/VelMora.log" ] && [ "$(find "$office/backup-copied" -type f | wc -l)" -eq 3 ] ||
  fail "a copied program did not back up with its files beside itself (status $status)"
echo "windows installer: a copy of the installed program kept its files beside itself: $(cd "$office/copied" && ls | paste -sd ' ')"

leftover=$(cd "$installed" && ls | paste -sd ' ')
[ "$leftover" = "$installed_files" ] || fail "the installed program wrote into its installation: $leftover"
users_files=$(cd "$users_folder" && ls | paste -sd ' ')
echo "windows installer: the runs kept their files in $users_folder: $users_files"

start=$SECONDS
# The uninstaller runs from a copy of itself, which ends later than it.
"$wine" "$installed_w\\uninstall.exe" /S || fail "the uninstaller exited $?"
wait_until '[ ! -e "$installed" ]' || true
[ ! -e "$installed" ] || fail "the uninstaller left $(cd "$installed" && ls | paste -sd ' ') in $installed"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start menu entry"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its uninstall entry"
[ "$(cd "$users_folder" && ls | paste -sd ' ')" = "$users_files" ] || fail "the uninstaller touched the user's files"
echo "windows installer: uninstalled silently in $((SECONDS - start)) s: Program Files folder, Start menu entry and uninstall entry gone; the user's $users_files kept"
