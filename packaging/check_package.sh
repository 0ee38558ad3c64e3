#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package into a folder of its own and checks what it holds
# and what it asks for, and has Debian's and AppStream's checkers judge it.
# Skips itself (exit 77) when a Debian tool is missing.
# Usage: check_package.sh CPACK CPACK_CONFIG VERSION APP_ID
set -euo pipefail

[[ $# -eq 4 ]] || {
  echo "usage: $0 CPACK CPACK_CONFIG VERSION APP_ID" >&2
  exit 2
}
cpack=$1
config=$2
version=$3
app_id=$4
# The release the changelog and the metainfo name: the version without the build number.
release=${version%.*}

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate lintian appstreamcli man readelf python3 \
  fc-match ldd apt-get; do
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
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/share/man/man1/varnok.1.gz
  usr/share/doc/varnok/copyright
  usr/share/doc/varnok/changelog.gz
  usr/share/lintian/overrides/varnok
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
# Releases name and split packages differently (libqt6core6 on Debian 12 is
# libqt6core6t64 on 13; the SVG icon engine moved out of libqt6svg6), so the
# package wanted for each file the program needs is the one that holds it
# here: the libraries it links, the Qt plugins and the fonts it loads.
dpkg-deb -x "$deb" "$work/root"
# A library by its folder and real name: dpkg knows libc6's files under /lib
# on Debian 12 and under /usr/lib on 13, and either may be a link.
needed_files=()
libraries=$(ldd "$work/root/usr/bin/varnok")
while read -r library; do
  path=$(awk -v name="$library" '$1 == name && $2 == "=>" {print $3}' <<<"$libraries")
  [[ -f $path ]] || { fail "the program links $library, which is not installed"; continue; }
  path=$(readlink -f "$path")
  needed_files+=("*/$(basename "$(dirname "$path")")/$(basename "$path")")
done < <(readelf -d "$work/root/usr/bin/varnok" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for plugin in platforms/libqxcb.so iconengines/libqsvgicon.so imageformats/libqsvg.so; do
  needed_files+=("*/qt6/plugins/$plugin")
done
for family in "Liberation Sans" "DejaVu Sans" Comfortaa; do
  match=$(fc-match -f '%{family}|%{file}' "$family")
  [[ ${match%%|*} == *"$family"* ]] || { fail "the font $family is not installed"; continue; }
  needed_files+=("${match#*|}")
done
for file in "${needed_files[@]}"; do
  # "libqt6gui6:amd64: /usr/lib/..."; a file in two packages gives "a:amd64, b:amd64: ...".
  owners=$(dpkg-query -S "$file" 2>/dev/null | sed 's/: \/.*//; s/:[a-z0-9]*//g; s/, /\n/g' || true)
  [[ -n $owners ]] || { fail "no package holds $file"; continue; }
  grep -Fxqf <(printf '%s\n' "$owners") <<<"$depends_names" ||
    fail "Depends lacks the package of $file ($(tr "\n" " " <<<"$owners")): $depends"
done
grep -Fxq qt6-qpa-plugins <<<"$depends_names" || fail "Depends lacks qt6-qpa-plugins: $depends"
# What apt would do installing it here, where everything it needs is installed
# or offered: a name this release does not have stops it.
apt_out=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) ||
  fail "apt cannot install the package: $apt_out"

# Errors, warnings and notes alike; an override is shown as O: and passes.
# lintian says on stderr that it runs as root; that is no finding. One note
# depends on the optimisation, not on the flags: hardening-no-fortify-functions
# says that no call of read or pread got a check at run time, and fortifying
# checks only where the compiler knows the buffer's size. At -O3 (Release,
# the package the README makes) one read is inlined where it does and is
# checked; at -O2 (the test command's build) none is.
lintian_out=$(lintian --pedantic -I -E --show-overrides --tag-display-limit 0 "$deb" 2>/dev/null ||
  true)
findings=$(grep -E '^[EWIPX]: ' <<<"$lintian_out" |
  grep -Ev '^I: varnok: hardening-no-fortify-functions \[usr/bin/varnok\]$' || true)
[[ -z $findings ]] || fail "lintian: $findings"
# An override must come with its reason, which lintian prints as N: lines before it.
awk '/^O: / && prev !~ /^N: / {bare = 1} {prev = $0} END {exit bare}' <<<"$lintian_out" ||
  fail "a lintian override has no reason beside it: $lintian_out"

desktop=$work/root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=varnok' "$desktop" || fail "the desktop entry does not start varnok"
grep -qx 'Icon=varnok' "$desktop" || fail "the desktop entry does not show the varnok icon"
for word in price margin markup GST tax minutes hours calculator; do
  grep -Eq "^Keywords=(.*;)?$word;" "$desktop" || fail "the desktop entry's Keywords lack $word"
done
# Each main category is a menu of its own: one keeps Varnok in one menu.
main_categories=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
  grep -Ecx 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[[ $main_categories == 1 ]] || fail "the desktop entry has $main_categories main categories, not 1"

metainfo=$work/root/usr/share/metainfo/$app_id.metainfo.xml
# AppStream 1.0 (Debian 13) warns that there is no homepage, which Varnok
# does not have yet; the package's lintian overrides say so. Only that warning
# is let pass, and only where appstreamcli knows it (0.16, Debian 12, does not).
appstream_flags=(--pedantic --no-net)
if ! appstreamcli validate "${appstream_flags[@]}" "$metainfo" >"$work/appstream.log" 2>&1 &&
  grep -q url-homepage-missing "$work/appstream.log"; then
  appstream_flags+=(--override=url-homepage-missing=info)
fi
appstreamcli validate "${appstream_flags[@]}" "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli finds the metainfo invalid: $(cat "$work/appstream.log")"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q '<binary>varnok</binary>' "$metainfo" || fail "the metainfo does not provide the varnok binary"
newest_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[[ $newest_release == "$release" ]] ||
  fail "the metainfo's newest release is '$newest_release', not $release"
newest_entry=$(zcat "$work/root/usr/share/doc/varnok/changelog.gz" | head -n 1)
[[ $newest_entry == "varnok ($release) "* ]] ||
  fail "the changelog's newest entry is '$newest_entry', not release $release"

# man prints groff's warnings (a bad request, a line it cannot fit) on stderr.
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$work/root/usr/share/man/man1/varnok.1.gz" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "the manual page renders with warnings: $man_warnings"

# The copyright file as DEP-5 has it: a header paragraph, Files paragraphs
# with Copyright and License, the first for "*", and a stand-alone License
# paragraph with the text of every licence named.
python3 - "$work/root/usr/share/doc/varnok/copyright" <<'PYTHON' || fail "the copyright file is not DEP-5"
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = []
for block in text.rstrip("\n").split("\n\n"):
    fields, name = {}, None
    for line in block.split("\n"):
        if line.startswith((" ", "\t")):
            assert name and line.strip(), f"a stray continuation line: {line!r}"
            fields[name] += "\n" + line.strip()
        else:
            match = re.match(r"([A-Za-z][A-Za-z0-9-]*):(?: (.*))?$", line)
            assert match, f"not a field: {line!r}"
            name = match.group(1)
            assert name not in fields, f"{name} twice in a paragraph"
            fields[name] = match.group(2) or ""
    paragraphs.append(fields)
header, rest = paragraphs[0], paragraphs[1:]
assert header.get("Format") == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", header
files = [p for p in rest if "Files" in p]
licences = {p["License"].split("\n")[0]: p["License"] for p in rest if "Files" not in p}
assert files and files[0]["Files"] == "*", "the first Files paragraph is not for *"
for paragraph in files:
    assert paragraph.get("Copyright", "").strip(), f"no holder: {paragraph}"
    for name in re.split(r"\s+(?:and|or)\s+", paragraph["License"].split("\n")[0]):
        assert "\n" in licences.get(name, ""), f"no text for the licence {name}"
assert all(set(p) <= {"License", "Comment"} for p in rest if "Files" not in p)
PYTHON

# Fortified functions, bindnow, relro and PIE are lintian's; a stack protector is not.
dynamic_symbols=$(readelf -W --dyn-syms "$work/root/usr/bin/varnok")
grep -q ' __stack_chk_fail@' <<<"$dynamic_symbols" ||
  fail "/usr/bin/varnok has no stack protector"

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
