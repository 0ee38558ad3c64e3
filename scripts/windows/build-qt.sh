#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds a static Qt for 64-bit Windows (qtbase only: Core, Gui, Widgets, the
# windows platform plugin and the styles) from Debian's own qt6-base source, so
# it is the same 6.4.2 as the host's moc, rcc and uic that serve the cross build.
#
# The result lives in a cache folder named after the version and a hash of the
# configure flags, and is reused while it is complete; a stamp file written last
# marks it so. Safe to run again after an interrupted run: the source is fetched
# again only if its unpacking did not finish, and ninja resumes the build.
#
# Prints the Qt prefix on its last line of output. Takes ~40 minutes on 2 cores.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)

qt_version=6.4.2
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/varnok
jobs=$(nproc)

# Everything that changes what gets built goes into the folder's name: the
# version, these flags, the toolchain file's settings (not its comments), the
# exact Debian versions of the cross toolchain and of the host Qt whose moc and
# rcc serve the build (and whose source package is the one built), and the
# recipe's own version, which counts changes made below (2: the prefix holds
# what the notices of the Windows packages are made from; 3: no build path is
# compiled in; 4: the prefix keeps the Debian source packages it was built
# from, with their exact versions; 5: Qt's own time, not the caller's).
configure_flags=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  # Debian's source drops the bundled tablet (wintab) headers.
  -DFEATURE_tabletevent=OFF
  # Nothing of the mingw sysroot is wanted: every third-party library is built in.
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  # OpenGL stays on: 6.4.2's windows platform plugin does not compile without it.
  # No install prefix compiled in: Qt finds its folders beside the program,
  # so no path of this machine ends up in varnok.exe.
  -DFEATURE_relocatable=ON
)
packages=(
  # the cross compiler and the tools the build runs on this machine
  g++-mingw-w64-x86-64-posix mingw-w64-tools cmake ninja-build perl python3
  # the host Qt of the same version: moc, rcc, uic and their CMake packages
  qt6-base-dev qt6-base-dev-tools
  # apt-get source unpacks with dpkg-source
  dpkg-dev xz-utils
  # the font varnok.exe carries, whose source is kept with Qt's
  fonts-comfortaa
)
bash "$repo/scripts/install-packages.sh" "${packages[@]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

toolchain_file="$repo/cmake/mingw-w64-x86_64.cmake"
recipe=5
# The packages whose files end up in Qt's bytes: the cross compiler, its
# binutils and runtime, and the host Qt's tools, whose version also names the
# source package built (and so Qt's time, below).
toolchain_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev qt6-base-dev qt6-base-dev-tools)
flags_hash=$( { echo "$qt_version"; echo "recipe $recipe"; printf '%s\n' "${configure_flags[@]}"
  grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$toolchain_file"
  dpkg-query -W -f='${Package} ${Version}\n' "${toolchain_packages[@]}"; } |
  sha256sum | cut -c1-10)
name=qt-$qt_version-mingw64-static-$flags_hash
# VARNOK_QT_SOURCE names a folder of Debian source packages to build Qt from,
# instead of fetching qt6-base's from Debian: the third-party source archive
# of a release, unpacked, perhaps with a changed qt6-base. Such a Qt gets a
# folder of its own, named after its .dsc, which names every file of the
# source with its checksum.
local_source=${VARNOK_QT_SOURCE:-}
if [ -n "$local_source" ]; then
  local_dsc=("$local_source"/qt6-base_*.dsc)
  [ ${#local_dsc[@]} -eq 1 ] && [ -f "${local_dsc[0]}" ] || {
    echo "VARNOK_QT_SOURCE: $local_source holds no single qt6-base_*.dsc" >&2
    exit 1
  }
  local_dsc=$(realpath "${local_dsc[0]}")
  local_source=$(dirname "$local_dsc")
  name=$name-source-$(sha256sum < "$local_dsc" | cut -c1-10)
fi
prefix=$cache_root/$name
stamp=$prefix/.varnok-complete

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi


host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
case "$host_version" in
  "$qt_version"+*) ;;
  *) echo "The host's qt6-base-dev is $host_version, not $qt_version: its moc and rcc would not fit." >&2
     exit 1 ;;
esac

work=$cache_root/$name.build
mkdir -p "$work" "$prefix"

# The Debian archive this system installs bookworm's main packages from, as
# apt knows it; the source package comes from there too.
debian_archive() {
  apt-cache policy 2>/dev/null | awk '
    / [0-9]+ (https?|file):/ { uri = $2; next }
    /release .*o=Debian,.*n=bookworm,.*c=main/ && uri !~ /security/ { print uri; exit }'
}

source_dir=$work/source
# A source package at hand is kept as it is (only the files its .dsc names,
# checked), and unpacked as apt-get source would.
keep_source_package() {
  local dsc=$1 sum name
  cp "$dsc" "$work/debian-source/"
  while read -r sum name; do
    echo "$sum  $(dirname "$dsc")/$name" | sha256sum --quiet -c - ||
      { echo "$(dirname "$dsc")/$name does not match its checksum in $dsc" >&2; exit 1; }
    cp "$(dirname "$dsc")/$name" "$work/debian-source/"
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                on && NF == 3 { print $1, $3 }' "$dsc")
}
if [ -n "$local_source" ] && [ ! -f "$source_dir/.varnok-unpacked" ]; then
  local_version=$(sed -n 's/^Version: //p' "$local_dsc")
  case "$local_version" in
    "$qt_version"[+-]*) ;;
    *) echo "$local_dsc is qt6-base $local_version, not $qt_version: the host's moc and rcc would not fit." >&2
       exit 1 ;;
  esac
  rm -rf "$work/debian-source" "$source_dir"
  mkdir -p "$work/debian-source"
  keep_source_package "$local_dsc"
  echo "qt6-base $local_version" > "$work/debian-source/SOURCES"
  for binary in mingw-w64-x86-64-dev fonts-comfortaa; do
    read -r source_package source_version < <(
      dpkg-query -W -f='${source:Package} ${source:Version}\n' "$binary")
    echo "$source_package $source_version" >> "$work/debian-source/SOURCES"
    if [ -f "$local_source/${source_package}_${source_version#*:}.dsc" ]; then
      keep_source_package "$local_source/${source_package}_${source_version#*:}.dsc"
    else
      echo "warning: the source of $source_package $source_version is not in $local_source, and is not kept with Qt" >&2
    fi
  done
  dpkg-source -x "$local_dsc" "$source_dir"
  touch "$source_dir/.varnok-unpacked"
fi

# The source, through a private apt configuration: the system's sources stay untouched.
if [ ! -f "$source_dir/.varnok-unpacked" ]; then
  mirror=${VARNOK_DEBIAN_MIRROR:-$(debian_archive)}
  if [ -z "$mirror" ]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    mirror=$(debian_archive)
  fi
  [ -n "$mirror" ] || { echo "apt knows no Debian bookworm archive to fetch qt6-base's source from" >&2; exit 1; }
  apt_dir=$work/apt
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
  )
  # root's private folders are out of reach of apt's download user
  [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  rm -rf "$work/fetch" "$work/debian-source" "$source_dir"
  mkdir -p "$work/fetch" "$work/debian-source"
  (cd "$work/fetch" && apt-get "${apt_options[@]}" source -qq "qt6-base=$host_version")
  unpacked=$(find "$work/fetch" -mindepth 1 -maxdepth 1 -type d -name "qt6-base-*")
  mv "$unpacked" "$source_dir"
  # The source packages themselves (.dsc, orig and debian tarballs) are kept:
  # whoever gets varnok.exe may ask for the source of the Qt inside it, long
  # after the archive has moved on to another version. SOURCES names each
  # source package with its exact version.
  mv "$work/fetch"/qt6-base_* "$work/debian-source/"
  echo "qt6-base $host_version" > "$work/debian-source/SOURCES"
  # The C runtime and the font that varnok.exe carries are kept alongside
  # where the archive still serves them; a package it no longer serves whole
  # is left out rather than kept in part.
  for binary in mingw-w64-x86-64-dev fonts-comfortaa; do
    read -r source_package source_version < <(
      dpkg-query -W -f='${source:Package} ${source:Version}\n' "$binary")
    echo "$source_package $source_version" >> "$work/debian-source/SOURCES"
    mkdir "$work/fetch/$source_package"
    if (cd "$work/fetch/$source_package" &&
      apt-get "${apt_options[@]}" source -qq --download-only "$source_package=$source_version"); then
      mv "$work/fetch/$source_package"/* "$work/debian-source/"
    else
      echo "warning: the source of $source_package $source_version is not kept with Qt" >&2
    fi
  done
  rm -rf "$work/fetch"
  touch "$source_dir/.varnok-unpacked"
fi

# Qt's qt.toolchain.cmake names the toolchain file it was configured with, so the
# prefix keeps its own copy: the installed Qt does not depend on where this repo is.
mkdir -p "$prefix/lib/cmake/varnok"
cp "$toolchain_file" "$prefix/lib/cmake/varnok/"

# rcc stamps the resources it compiles into Qt's libraries (the style's and
# the message boxes' pictures) with SOURCE_DATE_EPOCH. Qt takes its own time,
# that of the source package's newest changelog entry, whatever the caller
# exported (or not): a Qt in a cache of the same name is the same bytes on
# every machine, whichever build filled the cache.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH

# __FILE__ names the source and build folders as "qtbase" and "qtbase-build".
prefix_map="-ffile-prefix-map=$source_dir=qtbase -ffile-prefix-map=$work/build=qtbase-build"
cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/varnok/$(basename "$toolchain_file")" \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${configure_flags[@]}"
cmake --build "$work/build" -j"$jobs"
cmake --install "$work/build"

# The Windows packages name every third-party part that goes into varnok.exe,
# with its licence. What Qt built from which part is known only here, from the
# build's own records, so it is written down beside the installed Qt.
python3 "$repo/scripts/windows/qt_attribution.py" collect \
  --source "$source_dir" --build "$work/build" --out "$prefix/share/varnok-attribution"

# The exact Debian source versions this Qt was built from, and their files:
# WINDOWS-BUILD-SOURCES.txt, the notices and the third-party source archive
# of each release are made from here.
rm -rf "$prefix/share/varnok-debian-source"
cp -r "$work/debian-source" "$prefix/share/varnok-debian-source"

touch "$stamp"
# The build tree is large and the installed Qt is all that is used from now on.
[ -n "${VARNOK_KEEP_QT_BUILD:-}" ] || rm -rf "$work"
echo "Qt $qt_version for Windows is in:"
echo "$prefix"
