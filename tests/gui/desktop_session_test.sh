#!/usr/bin/env bash
# The window tests as on a user's desktop: an X display, a D-Bus session and
# at-spi2-core's accessibility bus with its registry running, which the
# windows tell of themselves as they do for a screen reader
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON is what a running one sets in effect).
# The session's sockets live in a folder of the test's own, not in the
# user's home or runtime folder.
#   tests/gui/desktop_session_test.sh GUI_TESTS [TEST_ARGUMENT...]
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in xvfb-run dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime

# Inside the display's and the bus's session: the accessibility bus is
# started as a desktop's session starts it, by asking for its address, and
# the registry by a call to it; only then do the tests start.
session='
  set -euo pipefail
  address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
  address=${address//[[:space:]]/}
  [ -n "$address" ] || { echo "FAIL: no accessibility bus" >&2; exit 1; }
  dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
    org.freedesktop.DBus.Peer.Ping >/dev/null
  unset WAYLAND_DISPLAY
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$@"
'
xvfb-run -a dbus-run-session -- bash -c "$session" bash "$@"
