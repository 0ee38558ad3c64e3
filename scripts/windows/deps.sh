#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages the Windows build and its tests need, besides
# those of scripts/deps.sh: they go into the Debian 13 root where Windows is
# built and tested (scripts/debian13.sh), not onto the machine itself.
set -euo pipefail

packages=(
  # the cross compiler and what Qt's build runs on the build machine; the
  # host's own Qt (scripts/deps.sh) gives moc, rcc and uic of the same version
  g++-mingw-w64-x86-64-posix mingw-w64-tools ninja-build perl python3
  # unpacking Debian source packages
  dpkg-dev xz-utils
  # running the Windows programs, and the installer, the ZIP and the program
  # file's checks
  wine wine64 nsis unzip python3-pefile
  # the sources the Windows test programs are built from
  googletest
)

bash "$(dirname "$0")/../install-packages.sh" "${packages[@]}"
