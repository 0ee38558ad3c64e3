#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes the package's machine-readable copyright file (DEP-5) from the
source tree's REUSE data: the SPDX lines in the files and .reuse/dep5.

  copyright.py REUSE SOURCE_DIR OUTPUT [EXCLUDED_DIR...]

REUSE is the reuse program. Files with the same holders and licence form one paragraph; the largest group
is "Files: *". A licence that Debian ships in /usr/share/common-licenses is
named there, any other is quoted whole from LICENSES/. A file without a
holder or a licence stops it, naming the file ("reuse lint" explains).
EXCLUDED_DIR, such as a build folder inside the source tree, is left out.
OUTPUT is rewritten only when its text changes.
"""

import collections
import os
import subprocess
import sys

SPDX_COPYRIGHT = "SPDX-FileCopyrightText:"
FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

# Licences Debian ships: the notice that grants them, and the text's file.
COMMON = {
    "GPL-3.0-or-later": (
        "This program is free software: you can redistribute it and/or modify it\n"
        "under the terms of the GNU General Public License as published by the Free\n"
        "Software Foundation, either version 3 of the License, or (at your option)\n"
        "any later version.\n"
        "\n"
        "This program is distributed in the hope that it will be useful, but WITHOUT\n"
        "ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or\n"
        "FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public License for\n"
        "more details.",
        "GPL-3",
    ),
}


def read_spdx(reuse, source):
    """Yields (path, holders, licences) for each file the REUSE data covers."""
    report = subprocess.run(
        [reuse, "--root", source, "spdx"], check=True, capture_output=True, text=True
    ).stdout
    record = None
    lines = iter(report.splitlines())
    for line in lines:
        if line.startswith("FileName: "):
            if record:
                yield record
            record = (line[len("FileName: ./") :], [], [])
        elif record and line.startswith("LicenseInfoInFile: "):
            record[2].append(line[len("LicenseInfoInFile: ") :])
        elif record and line.startswith("FileCopyrightText: "):
            text = line[len("FileCopyrightText: ") :]
            if text.startswith("<text>"):
                while "</text>" not in text:
                    text += "\n" + next(lines)
                text = text[len("<text>") : text.index("</text>")]
                for statement in text.splitlines():
                    statement = statement.strip()
                    if statement.startswith(SPDX_COPYRIGHT):
                        statement = statement[len(SPDX_COPYRIGHT) :].strip()
                    if statement:
                        record[1].append(statement)
    if record:
        yield record


def field(name, text):
    """A deb822 field; a text of several lines continues indented, "." for a blank."""
    lines = text.splitlines() or [""]
    rest = "".join("\n " + (line if line.strip() else ".") for line in lines[1:])
    return f"{name}: {lines[0]}{rest}"


def licence_paragraph(source, name):
    if name in COMMON:
        notice, common = COMMON[name]
        text = (
            f"{notice}\n\nOn Debian systems, the complete text of the licence can be\n"
            f'found in "/usr/share/common-licenses/{common}".'
        )
    else:
        path = os.path.join(source, "LICENSES", name + ".txt")
        with open(path, encoding="utf-8") as stream:
            text = stream.read().strip("\n")
    return field("License", name + "\n" + text)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    reuse, source, output, excluded = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    excluded = [os.path.relpath(os.path.abspath(d), os.path.abspath(source)) for d in excluded]
    excluded = [d + "/" for d in excluded if not d.startswith("..")]

    groups = collections.defaultdict(list)
    unlabelled = []
    for path, holders, licences in read_spdx(reuse, source):
        if any(path.startswith(d) for d in excluded):
            continue
        licences = [x for x in licences if x != "NONE"]
        if not holders or not licences:
            unlabelled.append(path)
            continue
        groups[(tuple(sorted(set(holders))), " and ".join(sorted(set(licences))))].append(path)
    if unlabelled:
        sys.exit(
            "These files lack a copyright holder or a licence in the REUSE data "
            "(see 'reuse lint'):\n  " + "\n  ".join(sorted(unlabelled))
        )

    ordered = sorted(groups.items(), key=lambda item: (-len(item[1]), item[0]))
    paragraphs = [
        f"Format: {FORMAT}\nUpstream-Name: Varnok\n"
        + field("Comment", "Made from the REUSE data of Varnok's source.")
    ]
    for index, ((holders, licence), paths) in enumerate(ordered):
        files = "*" if index == 0 else "\n".join(sorted(paths))
        paragraphs.append(
            "\n".join(
                [field("Files", files), field("Copyright", "\n".join(holders)), f"License: {licence}"]
            )
        )
    names = sorted({n for (_, licence) in groups for n in licence.split(" and ")})
    paragraphs += [licence_paragraph(source, name) for name in names]
    text = "\n\n".join(paragraphs) + "\n"

    try:
        with open(output, encoding="utf-8") as stream:
            if stream.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(output, "w", encoding="utf-8") as stream:
        stream.write(text)


if __name__ == "__main__":
    main()
