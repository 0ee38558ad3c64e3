#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs reuse on this tree with a version that reads REUSE.toml, where the
# files that cannot carry SPDX lines get their holder and licence:
#
#   scripts/reuse.sh lint
#
# reuse reads REUSE.toml from version 3 on. Debian 12's is 1.1.2, which would
# find those files unlabelled, so where the machine's reuse is older (or
# missing) Debian 13's runs instead, in the root scripts/debian13.sh keeps.
# Either way it runs in the tree's top folder, as scripts/debian13.sh does,
# so paths given are taken from there.
set -euo pipefail
cd "$(dirname "$0")/.."

# "reuse 1.1.2" up to reuse 4, "reuse, version 5.0.2" from 5 on.
major=0
if command -v reuse >/dev/null; then
  version=$(reuse --version 2>/dev/null || true)
  if [[ $version =~ ^reuse,?\ (version\ )?([0-9]+)\. ]]; then
    major=${BASH_REMATCH[2]}
  fi
fi
if ((major >= 3)); then
  exec reuse "$@"
fi
exec bash scripts/debian13.sh reuse "$@"
