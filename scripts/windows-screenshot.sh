#!/usr/bin/env bash
# Starts the Windows build of the program under Wine on a virtual display and
# takes a picture of its main window, over a small drawing office in a
# folder of its own; then presses Enter there and checks that the backup ran
# to the summary: scripts/windows-screenshot.sh [PNG, default
# docs/form1-wine.png]. Needs the Windows step built first
# (scripts/windows-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/form1-wine.png}")
build_dir=$(realpath "${BUILD_WIN_DIR:-build-win}")

scripts/setup.sh x11-apps imagemagick xdotool

office=${TMPDIR:-/tmp}/drawing-office
rm -rf "$office"
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ "$(type -t stop_windows_display)" = function ] && stop_windows_display
  rm -rf "$office"
}
trap cleanup EXIT

mkdir -p "$office/program" "$office/jobs/2001" "$office/jobs/2002"
for name in PLAN.DWG site.dwg Part.DwG; do echo "drawing" >"$office/jobs/2001/$name"; done
cp "$build_dir/program/drawing-backup.exe" "$office/program/"
# Wine sees this machine's root as Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
printf '%s\r\n' "$(winpath "$office/backup")" >"$office/program/velmora1.dat"
printf '%s\r\n' "$(winpath "$office/jobs/2001" | tr '[:lower:]' '[:upper:]')" \
  "$(winpath "$office/jobs/2002" | tr '[:lower:]' '[:upper:]')" >"$office/program/velmora.dat"

source scripts/windows-display.sh
# A server started without this display would keep its desktop off it.
export WINEPREFIX=$build_dir/wineprefix
/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
source scripts/wine-prefix.sh
(cd "$office/program" && exec /usr/lib/wine/wine64 drawing-backup.exe) >/dev/null 2>&1 </dev/null &
disown
window=
for _ in $(seq 60); do
  window=$(xdotool search --onlyvisible --name "Brisquel Drawing Backup" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
xwd -root -silent | /usr/bin/convert xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "$out"

# Enter in the main window: the default button starts the backup, and the
# summary (which bears the same caption) takes the main window's place.
# No window manager runs here; the program gives its own window the focus.
xdotool key Return
for _ in $(seq 60); do
  copied=$(find "$office/backup" -type f 2>/dev/null | wc -l)
  summary=$(xdotool search --onlyvisible --name "Brisquel Drawing Backup" 2>/dev/null | grep -vx "$window" | head -1 || true)
  [ "$copied" -eq 3 ] && [ -n "$summary" ] && break
  sleep 0.5
done
[ "$copied" -eq 3 ] && [ -n "$summary" ] || { echo "Enter did not run the backup to the summary" >&2; exit 1; }
echo "Enter ran the backup: $copied drawings copied, the summary shown"
