#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package into a folder of its own and checks what it holds
# and what it asks for. Skips itself (exit 77) when a Debian tool is missing.
# Usage: check_package.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail

[[ $# -eq 3 ]] || {
  echo "usage: $0 CPACK CPACK_CONFIG VERSION" >&2
  exit 2
}
cpack=$1
config=$2
version=$3

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: $tool is not installed" >&2
    exit 77
  }
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
}
debs=("$work"/varnok_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || {
  ls -l "$work" >&2
  echo "FAIL: expected exactly one varnok_*.deb" >&2
  exit 1
}
deb=${debs[0]}

# dpkg-deb -c lists "./usr/bin/varnok" with its mode first.
contents=$(dpkg-deb -c "$deb")
expected=(
  usr/bin/varnok
  usr/share/applications/varnok.desktop
  usr/share/icons/hicolor/scalable/apps/varnok.svg
)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/varnok.png")
done
for path in "${expected[@]}"; do
  grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done
grep -Eq '^-rwxr-xr-x .* \./usr/bin/varnok$' <<<"$contents" ||
  fail "/usr/bin/varnok is not an executable file for everyone"
# Test programs and tools must not ride along with the program.
unexpected=$(grep -E '^-' <<<"$contents" | grep -Ev " \./($(
  IFS='|'
  echo "${expected[*]}"
))\$" || true)
[[ -z $unexpected ]] || fail "the package holds files it should not: $unexpected"

field() {
  dpkg-deb -f "$deb" "$1"
}
info=$(dpkg-deb -I "$deb")
grep -q '^ Package: varnok$' <<<"$info" || fail "the package is not named varnok"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)', not utils"
[[ -n $(field Maintainer) ]] || fail "Maintainer is empty"
[[ -z $(field Homepage) ]] || fail "the package names a homepage"
depends=$(field Depends)
# The package names alone: "libc6 (>= 2.34), fonts-comfortaa" gives libc6 and fonts-comfortaa.
depends_names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins \
  fonts-liberation2 fonts-comfortaa fonts-dejavu-core libc6 libstdc++6; do
  grep -Fxq "$package" <<<"$depends_names" || fail "Depends lacks $package: $depends"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/varnok.desktop" ||
  fail "the desktop entry does not validate"
grep -qx 'Exec=varnok' "$work/root/usr/share/applications/varnok.desktop" ||
  fail "the desktop entry does not start varnok"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 32 48 64 128 256; do
  png=$work/root/usr/share/icons/hicolor/${size}x${size}/apps/varnok.png
  [[ -f $png ]] || continue
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ $width == "$size" && $height == "$size" ]] ||
    fail "the ${size}x${size} icon is ${width}x${height}"
done

[[ $failures -eq 0 ]] || exit 1
echo "OK: $(basename "$deb")"
