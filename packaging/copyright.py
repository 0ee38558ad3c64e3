#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes the package's machine-readable copyright file (DEP-5) from the
source tree's REUSE data: the SPDX lines in the files and REUSE.toml.

  copyright.py REUSE SOURCE_DIR OUTPUT [EXCLUDED_DIR...]

REUSE is the reuse program. Files with the same holders and licence form one
paragraph; the largest group is "Files: *". A licence that Debian ships in
/usr/share/common-licenses is named there, any other is quoted whole from
LICENSES/. A file without a holder or a licence stops it, naming the file
("bash scripts/reuse.sh lint" explains). EXCLUDED_DIR, such as a build
folder inside the source tree, is left out. OUTPUT is rewritten only when
its text changes.

reuse reads REUSE.toml from version 3 on, but Debian 12's reuse is 1.1.2, so
the annotations of the top folder's REUSE.toml are applied here to what reuse
reports; on what a newer reuse reports, which has them already, that changes
nothing. Only plain annotations are handled (paths with "*" and "**", the
three precedences, single licences, no REUSE.toml in a subfolder): anything
else stops it, rather than giving a copyright file that a newer reuse would
not.
"""

import collections
import os
import re
import subprocess
import sys
import tomllib

SPDX_COPYRIGHT = "SPDX-FileCopyrightText:"
ANNOTATION_COPYRIGHT = "SPDX-FileCopyrightText"
ANNOTATION_LICENCE = "SPDX-License-Identifier"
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
                record[1].extend(holder(s) for s in text.splitlines() if holder(s))
    if record:
        yield record


def holder(statement):
    """A copyright statement as the copyright file names it: without the SPDX tag."""
    statement = statement.strip()
    if statement.startswith(SPDX_COPYRIGHT):
        statement = statement[len(SPDX_COPYRIGHT) :].strip()
    return statement


def glob_regex(glob):
    """A REUSE.toml path as a regular expression: "*" is any run of characters
    but "/", "**" any run at all. Escapes and "**/" (which reuse also lets
    match no folder at all) are not used here, so they are refused rather
    than guessed at."""
    if "\\" in glob or "***" in glob or "**/" in glob:
        raise ValueError(f'the path "{glob}" has an escape, "***" or "**/", which are not handled')
    pieces = re.split(r"(\*\*|\*)", glob)
    return re.compile("".join({"**": ".*", "*": "[^/]*"}.get(p, re.escape(p)) for p in pieces))


def strings(table, key):
    """A REUSE.toml value that may be one string or a list of them, as a list."""
    value = table.get(key, [])
    value = [value] if isinstance(value, str) else value
    if not isinstance(value, list) or not all(isinstance(x, str) for x in value):
        raise ValueError(f"{key} is neither a string nor a list of strings")
    return value


def parse_reuse_toml(text):
    """REUSE.toml's annotations, in order, as (path regex, precedence,
    holders, licences). Raises ValueError for what is not handled."""
    data = tomllib.loads(text)
    if set(data) - {"version", "annotations"}:
        raise ValueError(f"unknown keys {sorted(set(data) - {'version', 'annotations'})}")
    if data.get("version") != 1:
        raise ValueError(f"version {data.get('version')!r}, where only 1 is known")
    annotations = []
    for table in data.get("annotations", []):
        unknown = set(table) - {"path", "precedence", ANNOTATION_COPYRIGHT, ANNOTATION_LICENCE}
        if unknown:
            raise ValueError(f"unknown keys {sorted(unknown)} in an annotation")
        paths = strings(table, "path")
        if not paths:
            raise ValueError("an annotation without a path")
        precedence = table.get("precedence", "closest")
        if precedence not in ("closest", "aggregate", "override"):
            raise ValueError(f'the precedence "{precedence}"')
        licences = strings(table, ANNOTATION_LICENCE)
        # reuse splits an expression into its licences, and this file joins
        # them with "and", which is right only for a single licence.
        for licence in licences:
            if not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9.+-]*", licence):
                raise ValueError(f'the licence "{licence}" is not a single SPDX identifier')
        holders = [holder(s) for s in strings(table, ANNOTATION_COPYRIGHT) if holder(s)]
        regexes = [glob_regex(path) for path in paths]
        annotations.append((regexes, precedence, holders, licences))
    return annotations


def annotate(annotations, path, holders, licences):
    """PATH's holders and licences once the last annotation that matches it
    is applied, given what the file says of itself. Applying it again to
    the result changes nothing, so it may be applied to what a reuse that
    reads REUSE.toml reports."""
    for regexes, precedence, their_holders, their_licences in reversed(annotations):
        if any(regex.fullmatch(path) for regex in regexes):
            break
    else:
        return holders, licences
    if precedence == "override":
        return their_holders, their_licences
    if precedence == "aggregate":
        return holders + their_holders, licences + their_licences
    # "closest": the file's own, and the annotation's for what the file lacks.
    return holders or their_holders, licences or their_licences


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

    annotations = []
    toml = os.path.join(source, "REUSE.toml")
    if os.path.exists(toml):
        try:
            with open(toml, encoding="utf-8") as stream:
                annotations = parse_reuse_toml(stream.read())
        except (ValueError, tomllib.TOMLDecodeError) as error:
            sys.exit(f"{toml}: {error}")

    groups = collections.defaultdict(list)
    unlabelled = []
    for path, holders, licences in read_spdx(reuse, source):
        if any(path.startswith(d) for d in excluded):
            continue
        # Not a file the data covers but data itself; only a reuse older
        # than 3 lists it, as a file like any other.
        if path == "REUSE.toml":
            continue
        if os.path.basename(path) == "REUSE.toml":
            sys.exit(f"{path}: a REUSE.toml below the top folder is not read here")
        licences = [x for x in licences if x != "NONE"]
        holders, licences = annotate(annotations, path, holders, licences)
        if not holders or not licences:
            unlabelled.append(path)
            continue
        groups[(tuple(sorted(set(holders))), " and ".join(sorted(set(licences))))].append(path)
    if unlabelled:
        sys.exit(
            "These files lack a copyright holder or a licence in the REUSE data "
            "(see 'bash scripts/reuse.sh lint'):\n  " + "\n  ".join(sorted(unlabelled))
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
