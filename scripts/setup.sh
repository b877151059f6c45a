#!/usr/bin/env bash
# Installs what the project needs on a Debian machine, and the packages named
# as arguments. As root it installs; otherwise it prints the line to run.
#   scripts/setup.sh [--program] [PACKAGE...]
# --program: only what building and starting the program needs, none of the
# test tools.
set -euo pipefail

program_only=false
if [ "${1:-}" = --program ]; then
  program_only=true
  shift
fi

# The compiler, CMake, Qt and the font the windows are laid out in.
program_packages=(cmake g++ make qt6-base-dev fonts-liberation pkg-config libmount-dev)

packages=(cmake g++ make libgtest-dev qt6-base-dev fonts-liberation xvfb xauth clang rsync python3
  pkg-config libmount-dev
  # Unicode's case foldings, which the engine's committed table is checked against.
  unicode-data
  # The drives users back up to, formatted and mounted by the tests through
  # their FUSE drivers.
  exfatprogs exfat-fuse dosfstools fusefat ntfs-3g
  # and network shares: one served over SSH on the loopback address, and an
  # SMB share (an office's NAS) served by smbd in a network of the test's own
  # (ip brings its loopback up) and mounted through smbnetfs.
  openssh-server openssh-client sshfs samba smbnetfs iproute2)
# The package's checker, and groff and man, which render the manual page.
packages+=(lintian groff-base man-db)
# xprop and xwininfo, which read what the program tells the X display.
packages+=(x11-utils)
# A desktop's session for the window tests: its D-Bus session bus and
# at-spi2-core's accessibility bus and registry.
packages+=(dbus-daemon dbus-bin at-spi2-core)

# libFuzzer comes in the runtime package of one clang version; it must be the
# version of the clang++ the fuzz build uses, known only once clang is there.
clang_runtime() {
  echo "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
}

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

if $program_only; then
  packages=("${program_packages[@]}")
fi
# The fuzz build's runtime belongs to the test tools.
fuzz_runtime() { ! $program_only && command -v clang++ >/dev/null; }

mapfile -t missing < <(
  missing_of "${packages[@]}" "$@"
  if fuzz_runtime; then missing_of "$(clang_runtime)"; fi
)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if fuzz_runtime; then
    mapfile -t missing < <(missing_of "$(clang_runtime)")
    if [ ${#missing[@]} -ne 0 ]; then
      apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
  fi
else
  echo "Missing packages. Install them with:" >&2
  if $program_only || command -v clang++ >/dev/null; then
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  else
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]} &&" >&2
    echo "  sudo apt-get install -y libclang-rt-\$(clang++ -dumpversion | cut -d. -f1)-dev" >&2
  fi
  exit 1
fi
