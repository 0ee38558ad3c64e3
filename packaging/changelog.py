#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads CHANGELOG (Debian changelog format) for what the build derives from it.

  changelog.py CHANGELOG date       the newest entry's date, YYYY-MM-DD (UTC)
  changelog.py CHANGELOG releases   the AppStream <release> elements, newest first

An entry's "* " items become paragraphs and its "- " items a list. Anything
the format does not allow stops the build with the line at fault, so the
package never carries a changelog that dpkg and lintian would read otherwise.
"""

import datetime
import email.utils
import re
import sys
from xml.sax.saxutils import escape

HEADER = re.compile(r"^varnok \(([0-9][0-9A-Za-z.+~]*)\) [a-z-]+; urgency=[a-z]+$")
TRAILER = re.compile(r"^ -- .+ <[^>]+>  (.+)$")


def fail(path, number, why):
    sys.exit(f"{path}:{number}: {why}")


def parse(path):
    """Returns the entries, newest first: (version, date, [(kind, text)])."""
    entries = []
    entry = None
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            line = line.rstrip("\n")
            if entry is None:
                if not line:
                    continue
                match = HEADER.match(line)
                if not match:
                    fail(path, number, "expected 'varnok (VERSION) DIST; urgency=U'")
                entry = (match.group(1), [])
            elif line.startswith(" -- "):
                match = TRAILER.match(line)
                if not match:
                    fail(path, number, "expected ' -- NAME <ADDRESS>  DATE'")
                when = email.utils.parsedate_to_datetime(match.group(1))
                if when.tzinfo is None:
                    fail(path, number, "the date has no time zone")
                if not entry[1]:
                    fail(path, number, "the entry says nothing")
                date = when.astimezone(datetime.timezone.utc).date().isoformat()
                entries.append((entry[0], date, entry[1]))
                entry = None
            elif not line:
                continue
            elif line.startswith("  * "):
                entry[1].append(["p", line[4:]])
            elif line.startswith("    - "):
                entry[1].append(["li", line[6:]])
            elif line.startswith("    ") and entry[1]:
                entry[1][-1][1] += " " + line.strip()
            else:
                fail(path, number, "expected an item ('  * ' or '    - ') or its continuation")
    if entry is not None:
        fail(path, number, "the last entry has no trailer")
    if not entries:
        fail(path, 1, "no entry")
    return entries


def releases(entries):
    lines = []
    for version, date, items in entries:
        lines.append(f'    <release version="{version}" date="{date}">')
        lines.append("      <description>")
        in_list = False
        for kind, text in items:
            if kind == "li" and not in_list:
                lines.append("        <ul>")
                in_list = True
            elif kind == "p" and in_list:
                lines.append("        </ul>")
                in_list = False
            indent = "          " if kind == "li" else "        "
            lines.append(f"{indent}<{kind}>{escape(text)}</{kind}>")
        if in_list:
            lines.append("        </ul>")
        lines.append("      </description>")
        lines.append("    </release>")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("date", "releases"):
        sys.exit(__doc__)
    entries = parse(sys.argv[1])
    if sys.argv[2] == "date":
        print(entries[0][1])
    else:
        print(releases(entries))


if __name__ == "__main__":
    main()
