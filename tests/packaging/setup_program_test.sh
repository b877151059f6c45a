#!/usr/bin/env bash
# The run command's setup installs what the program needs and no test tool;
# the test command's setup installs the test tools as well. apt-get and
# dpkg-query are stand-ins here that record what would be installed on a
# machine that has nothing yet.
#   tests/packaging/setup_program_test.sh SOURCE_FOLDER
set -euo pipefail
source_folder=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/dpkg-query" <<'SH'
#!/bin/sh
exit 1
SH
cat >"$fake/apt-get" <<'SH'
#!/bin/sh
[ "$1" = install ] && shift && echo "$@" >>"$RECORD"
exit 0
SH
cat >"$fake/id" <<'SH'
#!/bin/sh
echo 0
SH
chmod +x "$fake"/*

installed() {
  rm -f "$fake/record"
  RECORD=$fake/record PATH=$fake:$PATH "$source_folder/scripts/setup.sh" "$@" >/dev/null
  tr ' ' '\n' <"$fake/record" | grep -v '^-' | sort -u | tr '\n' ' '
}

program=$(installed --program)
for p in cmake g++ qt6-base-dev fonts-liberation; do
  grep -qw -- "$p" <<<"$program" || fail "the run command's setup does not install $p: $program"
done
for p in libgtest-dev clang rsync xvfb lintian groff-base man-db 'libclang-rt-[^ ]*'; do
  ! grep -qE "(^| )$p( |$)" <<<"$program" || fail "the run command's setup installs $p: $program"
done
everything=$(installed)
for p in libgtest-dev rsync lintian groff-base man-db cmake qt6-base-dev; do
  grep -qw -- "$p" <<<"$everything" || fail "the test command's setup does not install $p: $everything"
done
echo "run command installs: $program"
