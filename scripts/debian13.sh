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
# The root is made once, with this tree's scripts/deps.sh and
# scripts/windows/deps.sh run inside it, and kept in $VARNOK_CACHE (default
# $XDG_CACHE_HOME/varnok, or ~/.cache/varnok; a relative path is taken from
# the calling folder) as debian13-root-<hash>; the hash covers the recipe
# below and the package lists, so a changed list makes a new root and the old
# one is removed, once no run uses it. A root is made under a temporary name
# and renamed when complete, so an interrupted run leaves nothing that a
# later run would take for a root.
#
# The root itself is never written: each run sees it through an overlay whose
# changes live in memory, with its own /tmp and its own mount, process,
# network, IPC and host-name namespaces (so Xvfb's display numbers never meet
# the host's, and every process, shared memory segment and semaphore the
# tests leave behind ends with the run). This tree is mounted at the same
# path, and the compiler cache (ccache) is kept in $VARNOK_CACHE/ccache-debian13,
# which makes a second build quick. Needs root (or sudo), unshare and
# mmdebstrap; runs as the calling user inside.
#
# Locks, in $VARNOK_CACHE: debian13-root.lock is held alone while a root is
# made or old roots are removed, and each root's own debian13-root-<hash>.lock
# is held shared by every run that uses that root, for as long as any process
# of the run lives; a root is removed only with its own lock held alone.
# debian13-root.current names the root made last: the others are old.
# The hooks and the inner scripts below expand their variables in their own shells.
# shellcheck disable=SC2016
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${VARNOK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnok}
# A relative path is the caller's: taken here, before anything changes folder.
case $cache in
  /*) ;;
  *) cache=$PWD/$cache ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  # Made as the user, so that the user's cache folder is not root's.
  mkdir -p "$cache"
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
  cat "$repo/scripts/deps.sh" "$repo/scripts/install-packages.sh" "$repo/scripts/windows/deps.sh"
} | sha256sum | cut -c1-10)
root=$cache/debian13-root-$hash

current=$cache/debian13-root.current

# Removes the roots that no run uses, other than the ones named, each with its
# lock, its log and what an interrupted making left. Only with
# debian13-root.lock held: runs take a root's lock only while holding it too,
# so a root whose lock is free now stays free until it is gone.
remove_roots_but() {
  local entry old kept
  declare -A seen=()
  for entry in "$cache"/debian13-root-*; do
    [ -e "$entry" ] || continue
    old=${entry%.partial}
    old=${old%.log}
    old=${old%.lock}
    [ -z "${seen[$old]:-}" ] || continue
    seen[$old]=1
    for kept in "$@"; do
      [ "$old" != "$kept" ] || continue 2
    done
    if [ -d "$old" ]; then
      exec 7>>"$old.lock"
      if ! flock --nonblock --exclusive 7; then
        echo "Keeping the old root $old while a run uses it; the last run to use it removes it"
        exec 7>&-
        continue
      fi
    fi
    # never past a mount point into the machine's own files
    rm -rf --one-file-system "$old" "$old.partial"
    rm -f "$old.log" "$old.lock"
    exec 7>&-
  done
}

mkdir -p "$cache"
# One run at a time makes the root; the others wait for it.
exec 9>>"$cache/debian13-root.lock"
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
    --customize-hook='mkdir -p "$1/root/varnok-deps/windows"' \
    --customize-hook='copy-in deps.sh install-packages.sh /root/varnok-deps' \
    --customize-hook='copy-in windows/deps.sh /root/varnok-deps/windows' \
    --customize-hook='chroot "$1" bash /root/varnok-deps/deps.sh' \
    --customize-hook='chroot "$1" bash /root/varnok-deps/windows/deps.sh' \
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
  basename "$root" > "$current"
  echo "Made the Debian 13 root in $((SECONDS - started)) s"
fi
[ -s "$current" ] || basename "$root" > "$current"
# This run's hold on its root, kept by every process of the run.
exec 8>>"$root.lock"
flock --shared 8
remove_roots_but "$root" "$cache/$(cat "$current")"
flock -u 9

ccache_dir=$cache/ccache-debian13
# The cache folder may be a link (to another disk, say), but what root changes
# the owner of must be a folder of this cache, not wherever a link points.
if [ -L "$ccache_dir" ]; then
  echo "$ccache_dir is a symbolic link; the compiler cache must be a folder of its own there" >&2
  exit 1
fi
mkdir -p "$ccache_dir"
[ "$as" = 0:0 ] || chown -h "$as" "$ccache_dir"
# The Windows build's cache (Qt for Windows, the Debian source packages it is
# built from, the Wine prefix) is seen inside as /var/cache/varnok-windows.
windows_cache=$cache/windows
if [ -L "$windows_cache" ]; then
  echo "$windows_cache is a symbolic link; the Windows cache must be a folder of its own there" >&2
  exit 1
fi
mkdir -p "$windows_cache"
[ "$as" = 0:0 ] || chown -h "$as" "$windows_cache"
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
# At the end the run lets go of its root, and removes it when a newer root
# has been made meanwhile and no other run uses it; it does not wait while
# another run makes a root (that run removes old roots itself).
finish() {
  rm -rf "$work"
  exec 8>&-
  if flock --nonblock 9; then
    remove_roots_but "$cache/$(cat "$current")"
  fi
}
trap finish EXIT
# Everything below runs in new mount, process, network, IPC and UTS
# namespaces: the mounts, every process and every IPC object go away with it,
# however the run ends. Its processes keep the root's lock (8), not the
# making lock (9).
export VARNOK_ROOT=$root VARNOK_WORK=$work VARNOK_REPO=$repo VARNOK_GIT_DIR=$git_dir \
  VARNOK_CCACHE_DIR=$ccache_dir VARNOK_WINDOWS_CACHE_DIR=$windows_cache VARNOK_RUN_AS=$as \
  VARNOK_PASS_QT_SOURCE=${VARNOK_QT_SOURCE:-} VARNOK_PASS_KEEP_QT_BUILD=${VARNOK_KEEP_QT_BUILD:-}
unshare --mount --pid --net --ipc --uts --fork --kill-child bash -c '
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
  mkdir -p "$r/var/cache/varnok-windows"
  mount --bind "$VARNOK_WINDOWS_CACHE_DIR" "$r/var/cache/varnok-windows"
  # Only loopback in the new network namespace, for anything that talks to itself.
  if command -v ip >/dev/null; then ip link set lo up; fi
  home=/tmp/home
  mkdir -p "$r$home" && chown "$VARNOK_RUN_AS" "$r$home"
  exec chroot --userspec="$VARNOK_RUN_AS" "$r" env -i \
    HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
    CCACHE_DIR=/var/cache/varnok-ccache CCACHE_BASEDIR="$VARNOK_REPO" CCACHE_NOHASHDIR=1 \
    CCACHE_MAXSIZE=2G VARNOK_WINDOWS_CACHE=/var/cache/varnok-windows \
    VARNOK_QT_SOURCE="$VARNOK_PASS_QT_SOURCE" VARNOK_KEEP_QT_BUILD="$VARNOK_PASS_KEEP_QT_BUILD" \
    bash -c "cd \"\$1\" && shift && exec \"\$@\"" bash "$VARNOK_REPO" "$@"
' bash "$@" 9>&-
