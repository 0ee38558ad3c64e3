#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# scripts/debian13.sh's handling of its cache, with stand-ins for mmdebstrap
# (which makes an empty folder where it is told to) and unshare (which runs
# no root, only a given command in the run's place): where the root is made,
# that a root a run uses is never removed, and that ownership is never given
# through a symbolic link. Needs root, as the script does (skips otherwise).
#   scripts/debian13_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: needs root, as scripts/debian13.sh does" >&2; exit 77; }
command -v flock >/dev/null || { echo "SKIPPED: flock (util-linux) is not installed" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/bin"
cat > "$work/bin/mmdebstrap" <<'EOF'
#!/bin/bash
# The folder after the suite, as mmdebstrap takes it: relative to where it runs.
while [ "$1" != trixie ]; do shift; done
mkdir -p "$2/usr/bin"
EOF
cat > "$work/bin/unshare" <<'EOF'
#!/bin/bash
options=()
while [[ $1 == --* ]]; do options+=("$1"); shift; done
if [[ " ${options[*]} " == *" --pid "* ]]; then
  # the run inside the root
  exec bash -c "${FAKE_RUN:-true}"
fi
exec "$@"
EOF
chmod +x "$work/bin"/*
export PATH=$work/bin:$PATH

# A checkout of the script; its package list names the root it makes.
make_repo() {
  local repo=$1 list=$2
  mkdir -p "$repo/scripts/windows"
  cp "$here/debian13.sh" "$repo/scripts/"
  echo "# packages: $list" > "$repo/scripts/deps.sh"
  echo "true" > "$repo/scripts/install-packages.sh"
  echo "true" > "$repo/scripts/windows/deps.sh"
}
make_repo "$work/one" first
make_repo "$work/two" second
roots() { (cd "$1" 2>/dev/null && ls -d debian13-root-?????????? 2>/dev/null || true); }
debian13() { env -u VARNOK_AS -u VARNOK_CACHE "$@" > "$work/log" 2>&1 || { cat "$work/log" >&2; return 1; }; }

# Where the root is made: each row a name, the calling folder, the settings
# and the cache folder expected (relative to the test's folder).
mkdir -p "$work/caller" "$work/home"
rows=(
  "relative VARNOK_CACHE|caller|VARNOK_CACHE=rel/cache|caller/rel/cache"
  "XDG_CACHE_HOME|caller|XDG_CACHE_HOME=$work/xdg|xdg/varnok"
  "neither|caller|HOME=$work/home|home/.cache/varnok"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name folder setting expected <<< "$row"
  (cd "$work/$folder" && debian13 env -u XDG_CACHE_HOME HOME="$work/home" "$setting" \
    bash "$work/one/scripts/debian13.sh" true) || fail "$name: the run failed"
  [ -n "$(roots "$work/$expected")" ] || fail "$name: no root in $expected"
  rm -rf "${work:?}/$expected"
done
[ ! -e "$work/one/scripts/rel" ] || fail "relative VARNOK_CACHE: a root was made inside scripts/"

# Old roots: one that no run uses goes when a new one is made; one that a run
# uses stays until that run ends, and that run removes it.
cache=$work/cache
debian13 VARNOK_CACHE="$cache" bash "$work/one/scripts/debian13.sh" true || fail "making the first root failed"
first=$(roots "$cache")
debian13 VARNOK_CACHE="$cache" bash "$work/two/scripts/debian13.sh" true || fail "making the second root failed"
second=$(roots "$cache")
[ "$second" != "$first" ] && [ "$(wc -w <<< "$second")" -eq 1 ] ||
  fail "a new root did not replace the old one: '$first' then '$second'"

VARNOK_CACHE="$cache" FAKE_RUN="touch $work/started; for _ in \$(seq 300); do [ -e $work/go ] && exit; sleep 0.1; done" \
  bash "$work/two/scripts/debian13.sh" true > "$work/busy.log" 2>&1 &
busy=$!
for _ in $(seq 300); do [ -e "$work/started" ] && break; sleep 0.1; done
[ -e "$work/started" ] || fail "the run that holds the root did not start"
debian13 VARNOK_CACHE="$cache" bash "$work/one/scripts/debian13.sh" true || fail "making a root beside a run failed"
[ "$(roots "$cache")" = "$(printf '%s\n' "$first" "$second" | sort)" ] ||
  fail "the root of a run was removed under it (roots: $(roots "$cache" | tr '\n' ' '))"
touch "$work/go"
wait "$busy" || { cat "$work/busy.log" >&2; fail "the run that held the root failed"; }
[ "$(roots "$cache")" = "$first" ] ||
  fail "the old root was not removed when its last run ended (roots: $(roots "$cache" | tr '\n' ' '))"
[ ! -e "$cache/$second.lock" ] || fail "the removed root's lock file stays"

# Ownership goes to the caller's compiler cache folder, never through a link.
mkdir "$work/elsewhere"
rm -rf "$cache/ccache-debian13"
ln -s "$work/elsewhere" "$cache/ccache-debian13"
if VARNOK_CACHE="$cache" VARNOK_AS=4321:4321 bash "$work/one/scripts/debian13.sh" true > "$work/log" 2>&1; then
  fail "a compiler cache that is a symbolic link was taken"
fi
[ "$(stat -c %u "$work/elsewhere")" = 0 ] || fail "the owner of a symbolic link's target was changed"
rm "$cache/ccache-debian13"
debian13 VARNOK_CACHE="$cache" VARNOK_AS=4321:4321 bash "$work/one/scripts/debian13.sh" true ||
  fail "a run as another user failed"
[ "$(stat -c %u:%g "$cache/ccache-debian13")" = 4321:4321 ] || fail "the compiler cache is not the caller's"

if ((failures)); then
  echo "$failures failed" >&2
  exit 1
fi
echo "the Debian 13 root is made where asked, kept while used, and owned as it should be"
