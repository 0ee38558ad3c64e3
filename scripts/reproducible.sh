#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Checks that the packages are reproducible: clones the last commit twice,
# into folders of different names and depths, builds in each as the README
# says, which gives the builds the commit's time (SOURCE_DATE_EPOCH), and
# compares the bytes. By hand, not in CI: each build starts from nothing.
#   scripts/reproducible.sh [deb|exe]...    (both when none is named)
# deb: the Debian package, made with the README's Install commands.
# exe: varnok.exe, the installer, the ZIP and the source archives, made by
#      scripts/windows/build.sh (which builds Qt for Windows first if it is
#      not in the cache yet).
# Uncommitted changes are not part of the check. The clones are kept when
# the bytes differ, and their folders named.
set -euo pipefail
# A failed build inside $(...) stops the script too.
shopt -s inherit_errexit
repo=$(cd "$(dirname "$0")/.." && pwd)

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb exe)
for kind in "${kinds[@]}"; do
  case $kind in
    deb | exe) ;;
    *) echo "usage: $0 [deb|exe]..." >&2; exit 2 ;;
  esac
done

bash "$repo/scripts/deps.sh"
work=$(mktemp -d /tmp/varnok-reproducible.XXXXXX)
clones=("$work/a/varnok" "$work/second/clone/of/varnok")
for clone in "${clones[@]}"; do
  mkdir -p "$(dirname "$clone")"
  git clone --quiet --no-local "$repo" "$clone"
done
echo "Commit $(git -C "${clones[0]}" rev-parse --short HEAD), SOURCE_DATE_EPOCH=$(git -C "${clones[0]}" log -1 --format=%ct)"

build_deb() {
  cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DVARNOK_BENCH=OFF -DVARNOK_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cmake --build build-pkg -j"$(nproc)" > /dev/null
  (cd build-pkg && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cpack -G DEB > /dev/null)
  ls build-pkg/varnok_*.deb
}

build_exe() {
  bash scripts/windows/build.sh build-win > /dev/null
  ls build-win/window/varnok.exe build-win/varnok-*-win64.exe build-win/varnok-*-win64.zip \
    build-win/varnok-*-src.tar.gz build-win/varnok-*-third-party-src.tar
}

differ=0
for kind in "${kinds[@]}"; do
  sums=()
  for clone in "${clones[@]}"; do
    files=$(cd "$clone" && "build_$kind")
    # shellcheck disable=SC2086 # one file a line, none with a blank
    sums+=("$(cd "$clone" && sha256sum $files)")
    echo "$clone: ${sums[-1]}"
  done
  if [ "${sums[0]}" = "${sums[1]}" ]; then
    echo "$kind: the same bytes"
  else
    echo "$kind: the bytes DIFFER" >&2
    differ=1
  fi
done

if ((differ)); then
  echo "The clones are kept in $work" >&2
  exit 1
fi
rm -rf "$work"
