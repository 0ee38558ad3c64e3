#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a Windows program of the cross build under Wine, the way its tests do:
#   tests/wine.sh PROGRAM.exe [ARGUMENTS...]
# The Wine prefix is ours alone (VARNOK_WINEPREFIX, else one per Wine version
# in the Windows cache of the Debian 13 root, or in the user's cache folder),
# made on first use. The program's exit status is passed on.
set -euo pipefail

cache=${VARNOK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnok}
export WINEPREFIX=${VARNOK_WINEPREFIX:-$cache/wineprefix-$(wine --version)}
# Wine's own messages stay off, but what programs hand OutputDebugString is
# shown on stderr: Qt Test logs there when no console is attached.
export WINEDEBUG=${WINEDEBUG:--all,+debugstr}
# No desktop integration or menu entries from a test prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}

if [[ ! -e $WINEPREFIX/.varnok-ready ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Tests run in parallel: one makes the prefix, the others wait for it.
  exec 9> "$WINEPREFIX.lock"
  flock 9
  if [[ ! -e $WINEPREFIX/.varnok-ready ]]; then
    wineboot --init > /dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.varnok-ready"
  fi
  exec 9>&-
fi
exec wine "$@"
