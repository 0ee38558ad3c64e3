#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The limit of two running copies under stress, with the test holder in place
# of the program, so that no X server is needed.
#
#   instance_stress.sh [--brief] [--other-user] [HOLDER STRESS]
#
# By hand: 100 rounds of 50 copies released at once, 30 restarts after a
# SIGKILL (a waiting copy must be admitted within 50 ms of the kill) and
# 10,000 random starts and kills. --brief: the small counts of the test
# command, with no time limit. --other-user (root only) also creates the user
# varnok-stress, runs copies as that user and checks that the two users'
# records and sockets stay apart. HOLDER and STRESS default to the targets in
# build-rel, else build.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
brief=false
other_user=false
while (($#)); do
  case $1 in
    --brief) brief=true ;;
    --other-user) other_user=true ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
if (($# == 2)); then
  holder=$1 stress=$2
elif (($# == 0)); then
  build=$root/build-rel
  [[ -x $build/tests/reliability/instance_stress ]] || build=$root/build
  holder=$build/tests/window/platform/instance_holder
  stress=$build/tests/reliability/instance_stress
else
  echo "usage: $0 [--brief] [--other-user] [HOLDER STRESS]" >&2
  exit 2
fi
for program in "$holder" "$stress"; do
  [[ -x $program ]] || { echo "missing $program: build it first" >&2; exit 2; }
done

if $brief; then
  "$stress" together "$holder" 5 20
  "$stress" restart "$holder" 3
  "$stress" churn "$holder" 200
else
  "$stress" together "$holder" 100 50
  "$stress" restart "$holder" 30 50
  "$stress" churn "$holder" 10000
fi

$other_user || exit 0

# Another user's copies: their own two places, and no way into ours.
user=varnok-stress
((EUID == 0)) || { echo "--other-user needs root" >&2; exit 2; }
created_user=false
if ! id -u "$user" > /dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  created_user=true
fi
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
  if $created_user; then userdel "$user" 2> /dev/null || true; fi
}
trap cleanup EXIT
chmod 755 "$work"
# The holder is copied where the other user can run it.
cp "$holder" "$work/holder"
cp "$stress" "$work/stress"
mkdir "$work/theirs"
chown "$user" "$work/theirs"
executable=$work/varnok

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits (up to 10 s) for a holder's output file to hold a line matching $2.
await_line() {
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q "$2" "$1" 2> /dev/null && return 0
    sleep 0.1
  done
  fail "$1 never said $2: $(cat "$1" 2> /dev/null)"
}

start_holder() { # OUTPUT FOLDER [runuser arguments...]
  local output=$1 folder=$2
  shift 2
  "$@" "$work/holder" "$folder" "$executable" > "$output" 2>&1 &
  pids+=($!)
}

start_holder "$work/ours-1" "$work/ours"
await_line "$work/ours-1" '^admitted'
start_holder "$work/ours-2" "$work/ours"
await_line "$work/ours-2" '^admitted'

as_user=(runuser -u "$user" --)
start_holder "$work/theirs-1" "$work/theirs/record" "${as_user[@]}"
await_line "$work/theirs-1" '^admitted 1$'
start_holder "$work/theirs-2" "$work/theirs/record" "${as_user[@]}"
await_line "$work/theirs-2" '^admitted 2$'
start_holder "$work/theirs-3" "$work/theirs/record" "${as_user[@]}"
await_line "$work/theirs-3" '^refused$'
echo "other user: two copies admitted beside our two, the third refused"

start_holder "$work/intruder" "$work/ours" "${as_user[@]}"
await_line "$work/intruder" '^error'
echo "other user: our record refused to them: $(cat "$work/intruder")"

shopt -s nullglob
our_sockets=("$work"/ours/*.socket)
their_sockets=("$work"/theirs/record/*.socket)
((${#our_sockets[@]} == 2)) || fail "expected our two sockets, found ${#our_sockets[@]}"
((${#their_sockets[@]} == 2)) || fail "expected their two sockets, found ${#their_sockets[@]}"
for socket in "${our_sockets[@]}"; do
  answer=$("${as_user[@]}" "$work/stress" connect "$socket")
  [[ $answer == "no connection:"* ]] || fail "the other user reached $socket: $answer"
done
echo "other user: cannot connect to our sockets ($answer)"

# Root passes the folder's permissions; the peer check must still turn it away.
activations_before=$(cat "$work"/theirs-[12] | grep -c '^activate$' || true)
for socket in "${their_sockets[@]}"; do
  answer=$("$work/stress" connect "$socket")
  [[ $answer == closed ]] || fail "a request from another user to $socket got: $answer"
done
sleep 0.2
activations_after=$(cat "$work"/theirs-[12] | grep -c '^activate$' || true)
((activations_after == activations_before)) || fail "a request from another user was obeyed"
! grep -q '^activate$' "$work"/ours-[12] || fail "our copies were asked forward by the other user's"
echo "other user: a request from us to their sockets is closed unanswered"
