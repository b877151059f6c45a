#!/usr/bin/env bash
# Readies the private Wine prefix WINEPREFIX (made on first use) and starts
# its server, kept until `wineserver -k`. Sourced by the Windows scripts.
export WINEDEBUG=-all
# No prompts to fetch Wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The server is started first and kept, with its output sent away: otherwise
# a server started by the first test, and its helpers, inherit that test's
# output pipe and CTest waits on it forever.
mkdir -p "$WINEPREFIX"
# A server that already runs for this prefix answers 2 and serves as well;
# one that cannot start fails the wineboot below.
/usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 </dev/null
# The windows ask for Arial; Liberation Sans has its metrics, as on Linux.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
  /d 'Liberation Sans' /f >/dev/null 2>&1 </dev/null
# Wine takes the fonts of the prefix's Fonts folder, not those fonts-wine
# keeps in Wine's own data folder: Tahoma, Windows' message font ("MS Shell
# Dlg" stands for it), goes where Windows has it. Without it the default text
# falls to a face whose capital I is not drawn.
cp -n /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
