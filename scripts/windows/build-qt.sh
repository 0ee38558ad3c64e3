#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds a static Qt for 64-bit Windows (qtbase only: Core, Gui, Widgets, Test,
# the windows platform plugin and the styles) from Debian 13's own qt6-base
# source, with Debian 13's mingw-w64, so it is the same 6.8.2 as the host's
# moc, rcc and uic that serve the cross build. Runs inside the Debian 13 root
# (scripts/windows/in-root.sh), which holds the toolchain; the source packages
# were fetched into the root's Windows cache before it was entered.
#
# The result lives in a cache folder named after the version and a hash of the
# configure flags, and is reused while it is complete; a stamp file written last
# marks it so. Safe to run again after an interrupted run: ninja resumes.
#
# Prints the Qt prefix on its last line of output. Takes ~10 minutes on 2 cores.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)

qt_version=6.8.2
if [ -z "${VARNOK_WINDOWS_CACHE:-}" ]; then
  echo "$0 runs in the Debian 13 root: bash scripts/windows/in-root.sh bash $0" >&2
  exit 1
fi
cache_root=$VARNOK_WINDOWS_CACHE
jobs=$(nproc)

# Everything that changes what gets built goes into the folder's name: the
# version, these flags, the toolchain file's settings (not its comments), the
# exact Debian versions of the cross toolchain and of the host Qt whose moc and
# rcc serve the build (and whose source package is the one built), and the
# recipe's own version, which counts changes made below.
configure_flags=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # Sources compiled a batch at a time: half the build time on 2 cores.
  -DQT_UNITY_BUILD=ON
  # Qt's own bill of materials: the notices come from the build's records.
  -DQT_GENERATE_SBOM=OFF
  # Left out, as Varnok uses none of them: whole modules...
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  # ...GPU drawing (the window is drawn by the raster engine; OpenGL itself
  # stays, as 6.8.2's windows platform plugin does not compile without it,
  # and so does Direct2D, with which Qt's DirectWrite font engine is built)...
  -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d1_1=OFF
  # ...the image formats other than PNG, Markdown, and tablets (Debian's
  # source drops the wintab headers). FreeType stays, though DirectWrite
  # draws the program's text: the offscreen platform of the window tests
  # is built only with it.
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_ico=OFF
  -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_tabletevent=OFF
  # ...the widgets, dialogs and styles that no window of Varnok has. The
  # windows11 style does not build or link without the graphics view (its
  # menus' shadow), the main window, the MDI area, command link buttons, the
  # input dialog and the style sheet style, so those stay...
  -DFEATURE_calendarwidget=OFF
  -DFEATURE_textbrowser=OFF
  -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_columnview=OFF
  -DFEATURE_undoview=OFF
  -DFEATURE_fontcombobox=OFF
  -DFEATURE_keysequenceedit=OFF
  -DFEATURE_lcdnumber=OFF
  -DFEATURE_dial=OFF
  -DFEATURE_splashscreen=OFF
  -DFEATURE_toolbox=OFF
  -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_filedialog=OFF
  -DFEATURE_colordialog=OFF
  -DFEATURE_fontdialog=OFF
  -DFEATURE_wizard=OFF
  -DFEATURE_progressdialog=OFF
  -DFEATURE_errormessage=OFF
  -DFEATURE_style_fusion=OFF
  -DFEATURE_whatsthis=OFF
  -DFEATURE_systemtrayicon=OFF
  # ...and documents, files and types that it never writes or reads: PDF,
  # ODF, undo stacks, the built-in MIME database, session management.
  -DFEATURE_pdf=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_undocommand=OFF
  -DFEATURE_mimetype_database=OFF
  -DFEATURE_sessionmanager=OFF
  # Nothing of the mingw sysroot is wanted: every third-party library is built in.
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  # No install prefix compiled in: Qt finds its folders beside the program,
  # so no path of this machine ends up in varnok.exe.
  -DFEATURE_relocatable=ON
)

toolchain_file="$repo/cmake/mingw-w64-x86_64.cmake"
recipe=1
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

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
case "$host_version" in
  "$qt_version"+*) ;;
  *) echo "The host's qt6-base-dev is $host_version, not $qt_version: its moc and rcc would not fit." >&2
     exit 1 ;;
esac

# The Debian source packages to build from: those of the root's own packages,
# which in-root.sh fetched into the cache's pool, or a folder of them named by
# VARNOK_QT_SOURCE (the third-party source archive of a release, unpacked,
# perhaps with a changed qt6-base). Such a Qt gets a folder of its own, named
# after its .dsc, which names every file of the source with its checksum.
pool=$cache_root/sources
qt_dsc=$pool/qt6-base_${host_version#*:}.dsc
local_source=${VARNOK_QT_SOURCE:-}
if [ -n "$local_source" ]; then
  local_dsc=("$local_source"/qt6-base_*.dsc)
  if [ ${#local_dsc[@]} -ne 1 ] || [ ! -f "${local_dsc[0]}" ]; then
    echo "VARNOK_QT_SOURCE: $local_source holds no single qt6-base_*.dsc" >&2
    exit 1
  fi
  qt_dsc=$(realpath "${local_dsc[0]}")
  local_version=$(sed -n 's/^Version: //p' "$qt_dsc")
  case "$local_version" in
    "$qt_version"[+-]*) ;;
    *) echo "$qt_dsc is qt6-base $local_version, not $qt_version: the host's moc and rcc would not fit." >&2
       exit 1 ;;
  esac
  pool=$(dirname "$qt_dsc")
  name=$name-source-$(sha256sum < "$qt_dsc" | cut -c1-10)
fi
prefix=$cache_root/$name
stamp=$prefix/.varnok-complete

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/$name.build
mkdir -p "$work" "$prefix"
source_dir=$work/source

# A source package is kept as it is (only the files its .dsc names, checked).
keep_source_package() {
  local dsc=$1 sum file
  cp "$dsc" "$work/debian-source/"
  while read -r sum file; do
    echo "$sum  $(dirname "$dsc")/$file" | sha256sum --quiet -c - ||
      { echo "$(dirname "$dsc")/$file does not match its checksum in $dsc" >&2; exit 1; }
    cp "$(dirname "$dsc")/$file" "$work/debian-source/"
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                on && NF == 3 { print $1, $3 }' "$dsc")
}
if [ ! -f "$source_dir/.varnok-unpacked" ]; then
  [ -f "$qt_dsc" ] || {
    echo "$qt_dsc is missing: scripts/windows/in-root.sh fetches it before the root is entered" >&2
    exit 1
  }
  rm -rf "$work/debian-source" "$source_dir"
  mkdir -p "$work/debian-source"
  # The source packages themselves (.dsc, orig and debian tarballs) are kept:
  # whoever gets varnok.exe may ask for the source of the Qt inside it, long
  # after the archive has moved on to another version. SOURCES names each
  # source package with its exact version.
  keep_source_package "$qt_dsc"
  echo "qt6-base $(sed -n 's/^Version: //p' "$qt_dsc")" > "$work/debian-source/SOURCES"
  # The C runtime and the font that varnok.exe carries are kept alongside.
  for binary in mingw-w64-x86-64-dev fonts-comfortaa; do
    read -r source_package source_version < <(
      dpkg-query -W -f='${source:Package} ${source:Version}\n' "$binary")
    echo "$source_package $source_version" >> "$work/debian-source/SOURCES"
    dsc=$pool/${source_package}_${source_version#*:}.dsc
    if [ -f "$dsc" ]; then
      keep_source_package "$dsc"
    else
      echo "warning: the source of $source_package $source_version is not at hand, and is not kept with Qt" >&2
    fi
  done
  dpkg-source -x "$work/debian-source/$(basename "$qt_dsc")" "$source_dir" > /dev/null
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
