#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds Varnok and runs its Linux tests on Debian 13 from a Debian 12 (or
# any Linux) machine, inside a Debian 13 root that mmdebstrap makes.
#
#   scripts/debian13.sh              build in build-debian13, run ctest there
#   scripts/debian13.sh CMD [ARG...] run CMD in the root instead, in this tree
#                                    (e.g. "bash" for a look around)
#
# The root is made once, with this tree's scripts/deps.sh run inside it, and
# kept in $VARNOK_CACHE (default ~/.cache/varnok) as debian13-root-<hash>; the
# hash covers the recipe below and the package lists, so a changed list makes
# a new root and the old one is removed. A root is made under a temporary
# name and renamed when complete, so an interrupted run leaves nothing that a
# later run would take for a root.
#
# The root itself is never written: each run sees it through an overlay whose
# changes live in memory, with its own /tmp, process and network namespaces
# (so Xvfb's display numbers never meet the host's, and every process the
# tests leave behind ends with the run). This tree is mounted at the same
# path, and the compiler cache (ccache) is kept in $VARNOK_CACHE/ccache-debian13,
# which makes a second build quick. Needs root (or sudo), unshare and
# mmdebstrap; runs as the calling user inside.
# The hooks and the inner scripts below expand their variables in their own shells.
# shellcheck disable=SC2016
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${VARNOK_CACHE:-$HOME/.cache/varnok}

if [ "$(id -u)" -ne 0 ]; then
  exec sudo VARNOK_CACHE="$cache" VARNOK_AS="$(id -u):$(id -g)" bash "$0" "$@"
fi
as=${VARNOK_AS:-0:0}

bash "$repo/scripts/install-packages.sh" mmdebstrap util-linux

mirror=http://deb.debian.org/debian
security=http://deb.debian.org/debian-security
# ccache serves this leg, git the REUSE data (reuse asks git which files are
# ignored); everything else the root has comes from deps.sh.
recipe="mmdebstrap --variant=apt --include=ccache,git --dpkgopt=force-unsafe-io trixie
deb $mirror trixie main
deb $mirror trixie-updates main
deb $security trixie-security main
recipe 1"
hash=$( {
  echo "$recipe"
  cat "$repo/scripts/deps.sh" "$repo/scripts/install-packages.sh"
} | sha256sum | cut -c1-10)
root=$cache/debian13-root-$hash

mkdir -p "$cache"
# One run at a time makes the root; the others wait for it.
exec 9>"$cache/debian13-root.lock"
flock 9
if [ ! -d "$root" ]; then
  # What an interrupted run left; never past a mount point into the machine's own files.
  rm -rf --one-file-system "$root.partial"
  echo "Making the Debian 13 root $root (log: $root.log)"
  started=$SECONDS
  # The hooks run deps.sh inside the new root, from a copy of the two scripts.
  # dpkg need not sync each file: a root that is not complete is made anew.
  # In a mount namespace of its own, the mounts mmdebstrap makes in the root
  # go away with it even when it is killed.
  (cd "$repo/scripts" && unshare --mount --fork --kill-child \
    mmdebstrap --mode=root --variant=apt --include=ccache,git \
    --dpkgopt=force-unsafe-io \
    --customize-hook='mkdir "$1/root/varnok-deps"' \
    --customize-hook='copy-in deps.sh install-packages.sh /root/varnok-deps' \
    --customize-hook='chroot "$1" bash /root/varnok-deps/deps.sh' \
    --customize-hook='rm -r "$1/root/varnok-deps"' \
    --customize-hook='chroot "$1" dbus-uuidgen --ensure=/etc/machine-id' \
    trixie "$root.partial" \
    "deb $mirror trixie main" "deb $mirror trixie-updates main" \
    "deb $security trixie-security main") >"$root.log" 2>&1 || {
    tail -n 40 "$root.log" >&2
    echo "mmdebstrap failed; its log is $root.log" >&2
    exit 1
  }
  mv "$root.partial" "$root"
  echo "Made the Debian 13 root in $((SECONDS - started)) s"
  # Roots of earlier recipes.
  for old in "$cache"/debian13-root-*; do
    [ "$old" = "$root" ] || [ "$old" = "$root.log" ] || rm -rf --one-file-system "$old"
  done
fi
flock -u 9

ccache_dir=$cache/ccache-debian13
mkdir -p "$ccache_dir"
[ "$as" = 0:0 ] || chown "$as" "$ccache_dir"
# A worktree keeps its git data outside the tree; reuse reads it through git.
git_dir=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)

if [ $# -eq 0 ]; then
  set -- bash -c '
    set -euo pipefail
    cmake -S . -B build-debian13 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_WERROR=ON \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > /dev/null
    ccache --zero-stats > /dev/null
    cmake --build build-debian13 -j"$(nproc)"
    ccache --show-stats | grep -E "^  (Hits|Misses)" || true
    ctest --test-dir build-debian13 --output-on-failure -j"$(nproc)"'
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Everything below runs in new mount, process and network namespaces: the
# mounts and every process go away with it, however the run ends.
export VARNOK_ROOT=$root VARNOK_WORK=$work VARNOK_REPO=$repo VARNOK_GIT_DIR=$git_dir \
  VARNOK_CCACHE_DIR=$ccache_dir VARNOK_RUN_AS=$as
unshare --mount --pid --net --fork --kill-child bash -c '
  set -euo pipefail
  mount -t tmpfs -o mode=755 varnok "$VARNOK_WORK"
  mkdir "$VARNOK_WORK"/{upper,overlay,root}
  mount -t overlay overlay \
    -o "lowerdir=$VARNOK_ROOT,upperdir=$VARNOK_WORK/upper,workdir=$VARNOK_WORK/overlay" \
    "$VARNOK_WORK/root"
  r=$VARNOK_WORK/root
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount --rbind /sys "$r/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
  mkdir -p "$r$VARNOK_REPO" "$r/var/cache/varnok-ccache"
  mount --bind "$VARNOK_REPO" "$r$VARNOK_REPO"
  if [ -n "$VARNOK_GIT_DIR" ] && [ ! -d "$r$VARNOK_GIT_DIR" ]; then
    mkdir -p "$r$VARNOK_GIT_DIR"
    mount --bind "$VARNOK_GIT_DIR" "$r$VARNOK_GIT_DIR"
  fi
  mount --bind "$VARNOK_CCACHE_DIR" "$r/var/cache/varnok-ccache"
  # Only loopback in the new network namespace, for anything that talks to itself.
  if command -v ip >/dev/null; then ip link set lo up; fi
  home=/tmp/home
  mkdir -p "$r$home" && chown "$VARNOK_RUN_AS" "$r$home"
  exec chroot --userspec="$VARNOK_RUN_AS" "$r" env -i \
    HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
    CCACHE_DIR=/var/cache/varnok-ccache CCACHE_BASEDIR="$VARNOK_REPO" CCACHE_NOHASHDIR=1 \
    CCACHE_MAXSIZE=2G \
    bash -c "cd \"\$1\" && shift && exec \"\$@\"" bash "$VARNOK_REPO" "$@"
' bash "$@"
