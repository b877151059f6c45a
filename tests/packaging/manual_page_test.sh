#!/usr/bin/env bash
# The manual page renders without a warning, has the sections a reader looks
# for, and tells exactly the options that the program's --help tells.
#   tests/packaging/manual_page_test.sh MANUAL_PAGE PROGRAM
set -euo pipefail
page=$1
program=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8 MANWIDTH=80

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns of the manual page: $warnings"
if command -v man >/dev/null; then
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns of the manual page: $warnings"
fi
# Plain text: no overstriking for bold or underline.
rendered=$(groff -man -Tutf8 -P-c -P-b -P-o -P-u "$page")

for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" ENVIRONMENT "TIMED BACKUPS" "SEE ALSO"; do
  grep -qxF "$section" <<<"$rendered" || fail "the manual page has no $section section"
done
grep -qE '^ +drawing-backup - ' <<<"$rendered" || fail "NAME does not name drawing-backup"
for word in XDG_DATA_HOME velmora.dat velmora1.dat VelMora.log velmora.lck --backup drawing-backup.timer; do
  grep -qF -- "$word" <<<"$rendered" || fail "the manual page does not tell $word"
done

# The options each tells: every --word of --help; the tags of the page's
# OPTIONS section.
told_by_help=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
told_by_page=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$rendered" | grep -oE -- '^ {7}--[a-z][a-z-]*' | tr -d ' ' | sort -u)
[ -n "$told_by_help" ] || fail "--help tells no option"
if [ "$told_by_help" != "$told_by_page" ]; then
  fail "the manual page's options are not --help's:
$(diff <(echo "$told_by_help") <(echo "$told_by_page") | sed -n 's/^</  only in --help:/p; s/^>/  only in the page:/p')"
fi
echo "manual page renders without warnings; options: $(echo $told_by_page)"
