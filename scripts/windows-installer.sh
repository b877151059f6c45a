#!/usr/bin/env bash
# Makes the Windows installer and tries it under Wine, as a user would meet
# it: installs it silently, backs the saved selection up with the installed
# program however it is started (its long path, its 8.3 short path, both
# entries, unattended) and through its window; setup and the uninstaller
# run while the window is open; an older version over the newer; then
# uninstalls it, installs it in a folder of the user's choice (/D=), updates
# it there, uninstalls it again and checks what is left each time.
#   scripts/windows-installer.sh BUILD_FOLDER ICON
# BUILD_FOLDER is the Windows build (build-win/program), ICON the program's
# icon file. Needs WINEPREFIX with its server running, and DISPLAY (see
# scripts/windows-test.sh, which calls it). Prints the installer's path
# and figures; exits 1 at the first thing that does not hold.
set -eEuo pipefail
cd "$(dirname "$0")/.."
program_build=$(realpath "$1")
icon=$(realpath "$2")
work=$(dirname "$program_build")/installer
wine=/usr/lib/wine/wine64
version=$(sed -n 's/^project(BrisquelDrawingBackup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
fail() { echo "windows installer: FAIL: $*" >&2; exit 1; }
trap 'echo "windows installer: FAIL: line $LINENO: $BASH_COMMAND exited $?" >&2' ERR
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
windows_variable() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
short_path() { "$wine" "$program_build/tests/short_path.exe" "$1" 2>/dev/null | tr -d '\r'; }
# Waits up to a minute for `test` to hold.
wait_until() {
  local _
  for _ in $(seq 120); do eval "$1" && return 0; sleep 0.5; done
  return 1
}
files_of() { (cd "$1" && ls | paste -sd ' '); }
# The strings of a version block, which are UTF-16.
version_strings() { wrestool -x --raw -t16 "$1" | tr -d '\000'; }

window_program=
trap '[ -z "$window_program" ] || kill "$window_program" 2>/dev/null || true' EXIT
rm -rf "$work"
mkdir -p "$work/program"
# The installed program is stripped of the build's debugging information.
for exe in drawing-backup drawing-backup-unattended; do
  x86_64-w64-mingw32-strip -o "$work/program/$exe.exe" "$program_build/$exe.exe"
done

# The program's terms as the Debian package's copyright file gives them: its
# copyright, then its licence text, in Windows' line ends.
copyright=$(sed -n 's/^Copyright: //p' packaging/debian/copyright | head -1)
terms=$work/terms.txt
{
  printf 'Brisquel Drawing Backup\r\nCopyright %s\r\n\r\n' "$copyright"
  sed -n '/^License: /,/^[^ ]/{/^ /p}' packaging/debian/copyright | sed 's/^ //; s/^\.$//; s/$/\r/'
} >"$terms"

# The uninstaller is written by a program of its own, whose version block it
# carries; that program ends with a script's Quit, status 2.
start=$SECONDS
makensis_with() {
  makensis -V2 -DVERSION="$1" -DCOPYRIGHT="$copyright" -DICON="$icon" "${@:2}" \
    packaging/windows/installer.nsi >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log" >&2; fail "makensis ${*:2}"; }
}
makensis_with "$version" -DUNINSTALLER_MAKER -DOUTPUT="$work/uninstaller-maker.exe" \
  -DUNINSTALLER="$(windows_path "$work/program")\\uninstall.exe"
status=0
"$wine" "$work/uninstaller-maker.exe" || status=$?
[ "$status" -eq 2 ] && [ -f "$work/program/uninstall.exe" ] || fail "the uninstaller was not written (status $status)"
setup=$work/brisquel-drawing-backup-$version-setup.exe
makensis_with "$version" -DTERMS="$terms" -DPROGRAM="$work/program" -DOUTPUT="$setup"
# An older version, to be put over this one.
older_setup=$work/older-setup.exe
makensis_with 0.9.0 -DTERMS="$terms" -DPROGRAM="$work/program" -DOUTPUT="$older_setup"
echo "windows installer: $setup, $(($(stat -c %s "$setup") / 1024)) KiB, made in $((SECONDS - start)) s (with its uninstaller and an older version)"
for exe in "$setup" "$work/program/uninstall.exe"; do
  version_strings "$exe" | grep -aq "LegalCopyrightCopyright $copyright" || fail "no copyright in the version block of $exe"
done
version_strings "$setup" | grep -aq "FileDescriptionBrisquel Drawing Backup Setup" || fail "setup is not described as such"
version_strings "$work/program/uninstall.exe" | grep -aq "FileDescriptionBrisquel Drawing Backup Uninstaller" ||
  fail "the uninstaller is not described as such"

installed_w="$(windows_variable ProgramW6432)\\Brisquel Drawing Backup"
installed=$(unix_path "$installed_w")
shortcut=$(unix_path "$(windows_variable ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Brisquel Drawing Backup.lnk")
users_folder=$(unix_path "$(windows_variable LOCALAPPDATA)\\Brisquel Drawing Backup")
elsewhere_w='C:\Apps\DrawingBackup'
elsewhere=$(unix_path "$elsewhere_w")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\BrisquelDrawingBackup'
registered() { "$wine" reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
# What an earlier try that failed midway left in this test's own prefix.
rm -rf "$installed" "$shortcut" "$elsewhere"
"$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1 || true

start=$SECONDS
"$wine" "$setup" /S || fail "the installer exited $?"
installed_files=$(files_of "$installed")
[ "$installed_files" = "drawing-backup-unattended.exe drawing-backup.exe uninstall.exe" ] ||
  fail "Program Files holds: $installed_files"
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
tr -d '\000' <"$shortcut" | grep -aq 'drawing-backup.exe' || fail "the Start menu entry does not start the program"
tr -d '\000' <"$shortcut" | grep -aq '%USERPROFILE%\\Documents' || fail "the Start menu entry does not start in Documents"
[ -n "$(registered UninstallString)" ] || fail "no uninstall entry"
[ "$(registered InstallLocation)" = "$installed_w" ] || fail "the uninstall entry records $(registered InstallLocation)"
[ "$(registered DisplayVersion)" = "$version" ] || fail "the uninstall entry's version is $(registered DisplayVersion)"
size_kib=$(($(registered EstimatedSize)))
[ "$size_kib" -gt 1000 ] || fail "the uninstall entry's EstimatedSize is $size_kib KiB"
echo "windows installer: installed silently in $((SECONDS - start)) s: $installed_files; Start menu entry $(basename "$shortcut") starting in %USERPROFILE%\\Documents; EstimatedSize $size_kib KiB"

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

# How the installed program is started, against where its files go: the
# saved selection is found in the user's folder and the log goes there, and
# nothing is made in the installation.
#   backs_up_in_users_folder FOLDER_AS_STARTED EXE HOW
backs_up_in_users_folder() {
  local backup=backup-$RANDOM status=0 output copied
  save_selection "$backup"
  output=$(cd "$office" && "$wine" "$1\\$2.exe" --backup 2>&1) || status=$?
  copied=$({ find "$office/$backup" -type f 2>/dev/null || true; } | wc -l)
  [ "$status" -eq 0 ] && [ "$copied" -eq 3 ] || fail "$3: $2 --backup: status $status, $copied copies: $output"
  grep -q 'PLAN.DWG' "$users_folder/VelMora.log" || fail "$3: $2 --backup: no log in $users_folder"
  echo "windows installer: $3, $2 --backup: status 0, $copied drawings copied, the log in the user's folder"
}
backs_up_in_users_folder "$installed_w" drawing-backup "installed, started by its long path"
backs_up_in_users_folder "$installed_w" drawing-backup-unattended "installed, started by its long path"
short_w=$(short_path "$installed_w")
[ "$short_w" != "$installed_w" ] || fail "Wine gives no short path for $installed_w"
backs_up_in_users_folder "$short_w" drawing-backup-unattended "installed, started by its short path $short_w"

# The window: Enter starts the backup (the default button), the summary
# shows, and closing the windows by their frames (Alt+F4) ends the program.
# While it is open, neither setup nor the uninstaller changes anything:
# under /S each refuses with status 2 (the uninstaller run in place, _?=,
# so that its own status is the one seen).
save_selection backup-window
(cd "$office" && exec "$wine" "$installed_w\\drawing-backup.exe") >/dev/null 2>&1 </dev/null &
window_program=$!
find_window() { xdotool search --onlyvisible --name "Brisquel Drawing Backup" 2>/dev/null | grep -vx "${1:-none}" | head -1 || true; }
main_window=
for _ in $(seq 60); do main_window=$(find_window) && [ -n "$main_window" ] && break; sleep 0.5; done
[ -n "$main_window" ] || fail "the installed program's window did not appear"
program_sum=$(cat "$installed"/*.exe | md5sum)
status=0
"$wine" "$setup" /S || status=$?
[ "$status" -eq 2 ] || fail "setup while the window is open exited $status"
[ "$(cat "$installed"/*.exe | md5sum)" = "$program_sum" ] || fail "setup while the window is open changed the installation"
status=0
# (_?= takes the rest of the command line as it stands, so the folder is
# given in its short form, without a blank to quote.)
"$wine" "$installed_w\\uninstall.exe" /S "_?=$short_w" || status=$?
[ "$status" -eq 2 ] || fail "the uninstaller while the window is open exited $status"
[ "$(files_of "$installed")" = "$installed_files" ] && [ -f "$shortcut" ] && [ -n "$(registered UninstallString)" ] ||
  fail "the uninstaller while the window is open removed something: $(files_of "$installed")"
echo "windows installer: setup and the uninstaller while the window is open: status 2 each, the installation and its entry as they were"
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
window_program=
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
echo "windows installer: a copy of the installed program kept its files beside itself: $(files_of "$office/copied")"

# An older version is not put over a newer one unasked: under /S it refuses.
status=0
"$wine" "$older_setup" /S || status=$?
[ "$status" -eq 2 ] && [ "$(registered DisplayVersion)" = "$version" ] &&
  [ "$(cat "$installed"/*.exe | md5sum)" = "$program_sum" ] ||
  fail "an older version over $version: status $status, version $(registered DisplayVersion)"
echo "windows installer: an older version over $version refused under /S: status 2, $version kept"

leftover=$(files_of "$installed")
[ "$leftover" = "$installed_files" ] || fail "the installed program wrote into its installation: $leftover"
users_files=$(files_of "$users_folder")
echo "windows installer: the runs kept their files in $users_folder: $users_files"

# Uninstalls the program in `folder` silently and checks that nothing of it
# is left and the user's files are.
#   uninstall_from FOLDER_W FOLDER
uninstall_from() {
  local start=$SECONDS
  uninstalled=$2
  # The uninstaller runs from a copy of itself, which ends later than it.
  "$wine" "$1\\uninstall.exe" /S || fail "the uninstaller exited $?"
  wait_until '[ ! -e "$uninstalled" ]' || true
  [ ! -e "$2" ] || fail "the uninstaller left $(files_of "$2") in $2"
  [ ! -e "$shortcut" ] || fail "the uninstaller left the Start menu entry"
  ! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its uninstall entry"
  [ "$(files_of "$users_folder")" = "$users_files" ] || fail "the uninstaller touched the user's files"
  echo "windows installer: uninstalled silently from $1 in $((SECONDS - start)) s: its folder, Start menu entry and uninstall entry gone; the user's $users_files kept"
}
uninstall_from "$installed_w" "$installed"

# Installed in a folder of the user's choice: known as an installation all
# the same, by the uninstaller beside it and by the folder its entry
# records; an update goes there, and nothing to Program Files.
"$wine" "$setup" /S "/D=$elsewhere_w" || fail "the installer with /D= exited $?"
[ "$(files_of "$elsewhere")" = "$installed_files" ] && [ ! -e "$installed" ] ||
  fail "installed with /D=$elsewhere_w: $(files_of "$elsewhere")"
[ "$(registered InstallLocation)" = "$elsewhere_w" ] || fail "the uninstall entry records $(registered InstallLocation)"
backs_up_in_users_folder "$elsewhere_w" drawing-backup-unattended "installed with /D=$elsewhere_w"
backs_up_in_users_folder "$(short_path "$elsewhere_w")" drawing-backup "installed with /D=, started by its short path"
[ "$(files_of "$elsewhere")" = "$installed_files" ] || fail "the program wrote into its installation: $(files_of "$elsewhere")"
touch -d '2001-01-01' "$elsewhere/drawing-backup.exe"
"$wine" "$setup" /S || fail "the update exited $?"
[ ! -e "$installed" ] && [ "$(stat -c %Y "$elsewhere/drawing-backup.exe")" -gt "$(date -d 2002-01-01 +%s)" ] ||
  fail "the update did not go to the remembered folder $elsewhere_w"
echo "windows installer: an update without /D= went to the remembered $elsewhere_w, none to Program Files"
uninstall_from "$elsewhere_w" "$elsewhere"
