#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs those of the given Debian packages that are missing, as root or
# through sudo. Quick when nothing is missing.
#   scripts/install-packages.sh PACKAGE...
# A PACKAGE may be "first|second|...", for a package that releases name
# differently: the first one installed, or else the first apt offers, is
# taken, going left to right (so "qt6-svg-plugins|libqt6svg6" installs
# qt6-svg-plugins where there is one, even though libqt6svg6 is installed).
set -euo pipefail

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}
installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" = installed ]
}
offered() {
  local candidate
  candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

# Prints the package to install for one argument, nothing when it is there,
# and fails when apt offers none of its names.
choose() {
  local name
  IFS='|' read -ra names <<<"$1"
  for name in "${names[@]}"; do
    if installed "$name"; then return 0; fi
    if offered "$name"; then echo "$name"; return 0; fi
  done
  return 1
}

updated=0
missing=()
for package in "$@"; do
  if [[ $package != *'|'* ]]; then
    installed "$package" || missing+=("$package")
    continue
  fi
  # apt's lists may be missing or old (a fresh root has none): read them anew once.
  if ! chosen=$(choose "$package"); then
    if ((!updated)); then apt_get update -qq; updated=1; fi
    chosen=$(choose "$package") || { echo "apt offers none of: $package" >&2; exit 1; }
  fi
  [ -z "$chosen" ] || missing+=("$chosen")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if ((!updated)); then apt_get update -qq; fi
apt_get install -y -qq --no-install-recommends "${missing[@]}"
