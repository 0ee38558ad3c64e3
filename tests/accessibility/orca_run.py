# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs Orca and writes down what it speaks, line by line as it speaks it.

Usage: orca_run.py LOG SPOKEN PIDFILE

Orca's debug output goes to LOG, and the text of each utterance (its
"SPEECH OUTPUT" lines) to SPOKEN, one utterance a line; Orca's process id
goes to PIDFILE. Orca writes its debug file in blocks, and keeps the last
lines back for as long as it has nothing more to say, except when the file
is a terminal: so its debug file is a pseudo-terminal, read here. Ends when
Orca ends (it ignores SIGTERM: end it with SIGKILL)."""

import os
import pty
import re
import select
import subprocess
import sys
import tty

# Orca 43: "SPEECH OUTPUT: 'text'" after a time stamp, then the voice's
# settings: "{...}", " {...}" (a key's echo) or "[{...}]" (a text in pieces).
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\[?\{.*\}\]?|voice=\S+)?\s*$")


def main():
    log_path, spoken_path, pid_path = sys.argv[1:4]
    master, slave = pty.openpty()
    tty.setraw(slave)
    with open(log_path, "ab", buffering=0) as log, \
            open(spoken_path, "a", buffering=1, encoding="utf-8") as spoken:
        orca = subprocess.Popen(
            ["orca", "--debug-file", os.ttyname(slave)],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        with open(pid_path, "w", encoding="ascii") as pid_file:
            print(orca.pid, file=pid_file)
        pending = b""
        # The terminal stays open here too, or reading it would fail until
        # Orca has opened it: so Orca's end is watched instead.
        while True:
            if not select.select([master], [], [], 0.5)[0]:
                if orca.poll() is not None:
                    break
                continue
            chunk = os.read(master, 65536)
            log.write(chunk)
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                match = SPEECH.search(line.decode("utf-8", "replace").rstrip("\r"))
                if match:
                    spoken.write(match.group(1) + "\n")


if __name__ == "__main__":
    main()
