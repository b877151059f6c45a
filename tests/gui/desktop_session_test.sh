#!/usr/bin/env bash
# The windows as on a user's desktop: an X display, a D-Bus session and
# at-spi2-core's accessibility bus with its registry running, the windows
# telling of themselves as they do for a screen reader
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON is what a running one sets in effect).
# First the program itself, whose main window a screen reader must be told
# of by its name; then every window test. The session's sockets live in a
# folder of the test's own, not in the user's home or runtime folder.
#   tests/gui/desktop_session_test.sh PROGRAM GUI_TESTS [TEST_ARGUMENT...]
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  for tool in xvfb-run dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
  done
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  export XDG_RUNTIME_DIR=$runtime
  # Run from a desktop, the tests keep to their own session: not the user's
  # accessibility bus, which Qt would take from here before asking the bus.
  unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
  xvfb-run -a dbus-run-session -- "$0" --inside "$@"
  exit
fi
shift
program=$1
shift
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The accessibility bus is started as a desktop's session starts it, by
# asking for its address, and the registry by a call to it.
address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
address=${address//[[:space:]]/}
[ -n "$address" ] || fail "no accessibility bus"
dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
  org.freedesktop.DBus.Peer.Ping >/dev/null

# What a screen reader reads there: the children of an accessible, one
# "bus path" a line, and an accessible's name.
children() {
  dbus-send --bus="$address" --print-reply --dest="$1" "$2" org.a11y.atspi.Accessible.GetChildren |
    awk '/string "/ { gsub(/"/, "", $2); bus = $2 } /object path "/ { gsub(/"/, "", $3); print bus, $3 }'
}
name() {
  dbus-send --bus="$address" --print-reply=literal --dest="$1" "$2" org.freedesktop.DBus.Properties.Get \
    string:org.a11y.atspi.Accessible string:Name | sed 's/^ *variant *//'
}
windows_told() {
  local app app_path window window_path
  children org.a11y.atspi.Registry /org/a11y/atspi/accessible/root | while read -r app app_path; do
    children "$app" "$app_path" | while read -r window window_path; do name "$window" "$window_path"; done
  done
}

# The program as a copy in a folder of its own, its program folder.
work=$(mktemp -d -p "$XDG_RUNTIME_DIR")
cp "$program" "$work/"
"$work/$(basename "$program")" 2>"$work/stderr" &
pid=$!
told=
for _ in $(seq 300); do
  told=$(windows_told 2>/dev/null || true)
  grep -qx "Brisquel Drawing Backup" <<<"$told" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -qx "Brisquel Drawing Backup" <<<"$told" ||
  fail "a screen reader is not told of the main window (told: ${told:-nothing}; the program said: $(cat "$work/stderr"))"

exec "$@"
