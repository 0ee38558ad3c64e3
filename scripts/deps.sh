#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages Varnok needs to build, test and run, and only
# those that are missing. Safe to run again; quick when nothing is missing.
# Works on Debian 12 and 13: where the two name a package differently, the
# list gives both as "newer|older" (see install-packages.sh).
set -euo pipefail

packages=(
  # toolchain and libraries
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  # Qt's platform interface, through which the accessibility window tests
  # switch on the offscreen platform's accessibility as Qt's own tests do
  # (Debian 13's Qt6::GuiPrivate also asks for XKB's CMake target)
  qt6-base-private-dev libxkbcommon-dev
  # the SVG icon engine: a package of its own from Debian 13 on, inside the
  # SVG library on 12
  "qt6-svg-plugins|libqt6svg6"
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing the core: the release's own clang and its libFuzzer (14 on
  # Debian 12, 19 on 13)
  clang libclang-rt-dev
  # fonts that stand in for the window's Windows faces (on Debian 13
  # fonts-liberation2 is an empty package that brings in fonts-liberation)
  fonts-liberation2 fonts-dejavu-core fonts-comfortaa
  # locale data the number-settings tests build their locales from
  locales
  # end-to-end tests: a headless X server, keys and clipboard, the accessibility bus
  xvfb xauth xdotool xclip x11-utils libx11-dev dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  # the start-up benchmark watches the X server through xcb
  libxcb1-dev
  # screenshots in the HiDPI test and scripts/screenshots.sh
  imagemagick
  # the package: its copyright file from the REUSE data (reuse, python3), the
  # hardening flags and shared-library dependencies (dpkg-dev); its test:
  # Debian's and AppStream's checkers, the desktop entry check, the manual
  # page's rendering
  reuse python3 dpkg-dev lintian appstream desktop-file-utils man-db
  # the leak check
  valgrind
  # the desktop sessions of the end-to-end tests: GNOME's compositor with
  # Xwayland and Qt's Wayland plugin, Xfce's window manager with its settings
  # tool, and showing the desktop as a user does
  mutter xwayland qt6-wayland xfwm4 xfconf wmctrl
  # and KDE Plasma's compositor (KWin 5.27 on Debian 12, 6.3 on 13) with its
  # Breeze window decoration, without which KWin draws no frame at all
  kwin-wayland kwin-style-breeze
  # the screen-reader test: Orca, speaking through speech-dispatcher and
  # espeak-ng, in an openbox session (the same names on Debian 12 and 13)
  orca speech-dispatcher speech-dispatcher-espeak-ng openbox
)

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
