#!/usr/bin/env bash
# Starts the program on a virtual X display and reads the class of its main
# window: it must be the StartupWMClass of the menu entry, so that a task bar
# shows the window under that entry. The program runs as a copy in a folder
# of its own (its program folder), renamed, since the class must not follow
# the executable's name.
#   tests/packaging/window_class_test.sh PROGRAM DESKTOP_ENTRY
set -euo pipefail
program=$1
entry=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/renamed-backup"
expected=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$expected" ] || fail "$entry has no StartupWMClass"

# Inside the display's session: the WM_CLASS of the window titled as the
# main window, once it is mapped (the program is ended afterwards).
read_class='
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  "$1" &
  pid=$!
  id=
  for _ in $(seq 300); do
    id=$(xwininfo -root -tree | awk "/\"Brisquel Drawing Backup\"/ { print \$1; exit }")
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$id" ] && xprop -id "$id" WM_CLASS
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
'
line=$(xvfb-run -a bash -c "$read_class" bash "$work/renamed-backup")
[ -n "$line" ] || fail "the main window did not appear"
# WM_CLASS(STRING) = "instance", "class"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$line")
[ "$class" = "$expected" ] || fail "the window's class is '$class' ($line), the entry's StartupWMClass '$expected'"
echo "window class: $class, as the menu entry says"
