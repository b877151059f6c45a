#!/usr/bin/env bash
# Starts a virtual display for Wine's windows and exports DISPLAY; sourced by
# the Windows scripts before the Wine prefix's server starts, since a server
# started without it keeps its desktop off it. The display ends with the
# script that sourced this (stop_windows_display, or its EXIT).
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$display_file" >/dev/null 2>&1 </dev/null &
windows_display_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$windows_display_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "the virtual display did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$display_file")
rm -f "$display_file"
stop_windows_display() { kill "$windows_display_pid" 2>/dev/null || true; }
