#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command of the Windows build in the Debian 13 root, which holds the
# toolchain Windows is built and tested with: Debian 13's mingw-w64, its
# host Qt tools and its Wine (scripts/debian13.sh makes the root):
#   scripts/windows/in-root.sh CMD [ARG...]
# The root has no network, so first, here, the Debian source packages Qt for
# Windows is built from are fetched into the Windows cache (at the exact
# versions of the root's own packages: qt6-base, and the mingw-w64 runtime
# and the font varnok.exe carries, which are kept with it), unless they are
# there already. VARNOK_QT_SOURCE, a folder of such source packages to build
# Qt from instead, is copied into the cache, where the root sees it.
# VARNOK_DEBIAN_MIRROR and VARNOK_DEBIAN_SECURITY_MIRROR name other archives.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || { echo "usage: $0 CMD [ARG...]" >&2; exit 2; }

cache=${VARNOK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnok}
case $cache in
  /*) ;;
  *) cache=$PWD/$cache ;;
esac
windows_cache=$cache/windows
export VARNOK_CACHE=$cache
bash "$repo/scripts/install-packages.sh" apt dpkg-dev debian-archive-keyring

# Which source versions the root's packages come from (this makes the root,
# if there is none yet).
bash "$repo/scripts/debian13.sh" bash -c \
  "dpkg-query -W -f='\${source:Package} \${source:Version}\n' qt6-base-dev mingw-w64-x86-64-dev fonts-comfortaa \
   > /var/cache/varnok-windows/root-sources"

pool=$windows_cache/sources
mkdir -p "$pool"
# A source package is at hand when its .dsc and every file it names are, whole.
at_hand() {
  local dsc=$pool/$1 sum file
  [ -f "$dsc" ] || return 1
  while read -r sum file; do
    echo "$sum  $pool/$file" | sha256sum --quiet -c - 2>/dev/null || return 1
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                on && NF == 3 { print $1, $3 }' "$dsc")
}
# Qt's source is always at hand; the others are fetched only until a Qt has
# been built from these very versions, which keeps what was fetched of them.
built_from_these() {
  local stamp
  for stamp in "$windows_cache"/qt-*/.varnok-complete; do
    [ -f "$stamp" ] || continue
    if [ "$(sort "$(dirname "$stamp")/share/varnok-debian-source/SOURCES")" = \
      "$(sort "$windows_cache/root-sources")" ]; then
      return 0
    fi
  done
  return 1
}
missing=()
while read -r package version; do
  at_hand "${package}_${version#*:}.dsc" && continue
  if [ "$package" != qt6-base ] && built_from_these; then continue; fi
  missing+=("$package=$version")
done < "$windows_cache/root-sources"

if [ ${#missing[@]} -gt 0 ]; then
  # Through a private apt configuration: the system's sources stay untouched.
  mirror=${VARNOK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  security=${VARNOK_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
  apt_dir=$windows_cache/apt
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/sources.list.d/debian-src.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: trixie trixie-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $security
Suites: trixie-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
  )
  # root's private folders are out of reach of apt's download user
  [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
  echo "Fetching the Debian sources of Qt for Windows: ${missing[*]}"
  apt-get "${apt_options[@]}" update -qq
  fetch=$windows_cache/fetch
  rm -rf "$fetch"
  mkdir -p "$fetch"
  for wanted in "${missing[@]}"; do
    package=${wanted%%=*} version=${wanted#*=}
    mkdir "$fetch/$package"
    if (cd "$fetch/$package" && apt-get "${apt_options[@]}" source -qq --download-only "$wanted") &&
      mv "$fetch/$package"/* "$pool/" && at_hand "${package}_${version#*:}.dsc"; then
      continue
    fi
    # Qt's source is a must; the runtime's and the font's are kept with it
    # where the archive still serves them, and left out rather than kept in
    # part where it does not (build-qt.sh says so).
    if [ "$package" = qt6-base ]; then
      echo "The source of $package $version could not be fetched whole" >&2
      exit 1
    fi
    echo "warning: the source of $package $version could not be fetched" >&2
  done
  rm -rf "$fetch" "$apt_dir"
fi

if [ -n "${VARNOK_QT_SOURCE:-}" ]; then
  [ -d "$VARNOK_QT_SOURCE" ] || { echo "VARNOK_QT_SOURCE: $VARNOK_QT_SOURCE is not a folder" >&2; exit 1; }
  given=$windows_cache/given-source
  rm -rf "$given"
  mkdir -p "$given"
  find "$VARNOK_QT_SOURCE" -maxdepth 1 -type f -exec cp {} "$given/" \;
  export VARNOK_QT_SOURCE=/var/cache/varnok-windows/given-source
fi

exec bash "$repo/scripts/debian13.sh" "$@"
