#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The third-party notices of the Windows program, made from the records of
the builds themselves rather than written by hand.

  qt_attribution.py collect --source QT_SOURCE --build QT_BUILD --out DIR
      Run once after Qt for Windows is built. Reads the attributions Qt's
      source keeps (its qt_attribution.json files and licence files) and the
      build's own records: which archive each object went into (build.ninja)
      and which files each object was compiled from, headers included
      (ninja's dependency log). Writes DIR/attribution.json: every
      attribution with its licence texts and the archive members it went
      into, and Qt's own licence texts.

  qt_attribution.py notices --qt PREFIX --map LINK_MAP --expect IDS --out FILE
      Writes the notices of one program from the linker's map of it: Qt, every
      attribution of an archive member the link took in, the font the program
      carries, and the toolchain's runtime libraries the link took in. Fails
      when the link took in something that no notice covers (a member of one
      of Qt's bundled libraries outside every attribution, a file of some
      other Debian package or of none), or when an attribution named in IDS
      (one id a line) matched nothing: a notice lost in silence.
"""
import argparse
import gzip
import json
import os
import re
import subprocess
import sys

# Data that Qt compiles in from a file that was made from the attributed one
# once, by hand, and committed: the dependency log sees only the made file.
GENERATED_FROM = {
    "webgradients": ["src/gui/painting/webgradients.cpp"],
}

RULE = "=" * 78


def read_attribution_files(source):
    """Yields (folder, entry) for every attribution in the Qt source."""
    for folder, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d not in ("debian", ".pc"))
        if "qt_attribution.json" not in files:
            continue
        with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
            # Qt's files carry line breaks inside strings and repeat keys;
            # the last value of a key is the one that counts, as for Qt's
            # own scanner.
            data = json.loads(f.read(), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            yield folder, entry


def entry_scope(source, folder, entry):
    """The files an attribution covers: (exact files, folder prefixes)."""
    files, prefixes = set(), []
    base = folder
    if "Path" in entry:
        path = os.path.normpath(os.path.join(folder, entry["Path"]))
        if os.path.isdir(path):
            base = path
        else:
            files.add(path)
    if "Files" in entry:
        # A text of names (Qt 6.4) or a list of them (Qt 6.8).
        listed = entry["Files"]
        if isinstance(listed, str):
            listed = re.split(r"[\s,]+", listed.strip())
        for name in listed:
            if name:
                files.add(os.path.normpath(os.path.join(base, name)))
    elif not files:
        prefixes.append(base.rstrip("/") + "/")
    for name in GENERATED_FROM.get(entry["Id"], []):
        files.add(os.path.normpath(os.path.join(source, name)))
    return files, prefixes


def licence_texts(folder, entry):
    names = entry.get("LicenseFiles") or entry.get("LicenseFile", "").split()
    texts = []
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            texts.append({"file": name, "text": f.read()})
    if "CopyrightFile" in entry:
        with open(os.path.join(folder, entry["CopyrightFile"]), encoding="utf-8") as f:
            entry = dict(entry, Copyright=f.read())
    # One text (Qt 6.4) or a list of lines (Qt 6.8).
    copyright = entry.get("Copyright", "")
    if isinstance(copyright, list):
        copyright = "\n".join(copyright)
    return texts, copyright


def read_build_graph(build):
    """From build.ninja: the archive each object file was put in, and the
    inputs of each source file made during the build (rcc's resource files:
    the dependency log of the object made from it does not name them)."""
    owner, made_from = {}, {}
    archive_rule = re.compile(r"^build (\S+\.a): \w*STATIC_LIBRARY_LINKER\w* (.*)$")
    custom_rule = re.compile(r"^build (\S+\.cpp)(?: \|[^:]*)?: CUSTOM_COMMAND (.*)$")
    with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
        for line in f:
            match = archive_rule.match(line)
            if match:
                inputs = match.group(2).split(" | ")[0].split(" || ")[0].split()
                for obj in inputs:
                    owner[os.path.normpath(os.path.join(build, obj))] = \
                        os.path.basename(match.group(1))
                continue
            match = custom_rule.match(line)
            if match:
                made = os.path.normpath(os.path.join(build, match.group(1)))
                inputs = match.group(2).split(" || ")[0].replace(" | ", " ").split()
                made_from[made] = [os.path.normpath(os.path.join(build, i)) for i in inputs]
    return owner, made_from


def object_dependencies(build):
    """Yields (object, [files it was compiled from]) from ninja's log."""
    log = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    obj, deps = None, []
    for line in log.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            if obj is not None:
                yield obj, deps
            obj, deps = line.split(": #deps")[0], []
        else:
            deps.append(os.path.normpath(os.path.join(build, line.strip())))
    if obj is not None:
        yield obj, deps


def debian_source_version(source):
    with open(os.path.join(source, "debian", "changelog"), encoding="utf-8") as f:
        match = re.match(r"^(\S+) \(([^)]+)\)", f.readline())
    return {"package": match.group(1), "version": match.group(2)}


def collect(args):
    source = os.path.abspath(args.source)
    build = os.path.abspath(args.build)
    entries = []
    for folder, entry in read_attribution_files(source):
        files, prefixes = entry_scope(source, folder, entry)
        texts, copyright_text = licence_texts(folder, entry)
        entries.append({
            "id": entry["Id"],
            "name": entry["Name"],
            "version": entry.get("Version", ""),
            "homepage": entry.get("Homepage", ""),
            "license": entry.get("License", ""),
            "licenseId": entry.get("LicenseId", ""),
            "copyright": copyright_text,
            "licenseTexts": texts,
            "source": os.path.relpath(folder, source),
            "_files": files,
            "_prefixes": prefixes,
            "members": set(),
        })

    owner, made_from = read_build_graph(build)
    for obj, deps in object_dependencies(build):
        deps = deps + [i for d in deps for i in made_from.get(d, [])]
        path = os.path.normpath(os.path.join(build, obj))
        member = [owner.get(path, ""), os.path.basename(path)]
        for entry in entries:
            if any(d in entry["_files"] or d.startswith(tuple(entry["_prefixes"])) for d in deps):
                entry["members"].add(tuple(member))

    for entry in entries:
        entry["members"] = sorted(entry["members"])
        del entry["_files"], entry["_prefixes"]
    qt_licences = []
    for name in ("LGPL-3.0-only.txt", "GPL-3.0-only.txt"):
        with open(os.path.join(source, "LICENSES", name), encoding="utf-8") as f:
            qt_licences.append({"file": name, "text": f.read()})
    record = {
        "qt": {"debianSource": debian_source_version(source), "licenseTexts": qt_licences},
        "attributions": sorted(entries, key=lambda e: e["id"]),
    }
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "attribution.json"), "w", encoding="utf-8") as f:
        json.dump(record, f, indent=1, sort_keys=True)
    used = sum(1 for e in entries if e["members"])
    print(f"{len(entries)} attributions, {used} of them compiled into Qt's archives")


def linked_inputs(map_file):
    """What a GNU ld map says the link took in: the archive members, as
    (archive path, member), and the plain object files, as paths. Relative
    paths are the link's own, in the map's folder."""
    members, objects = set(), set()
    with open(map_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = re.match(r"^(\S+\.a)\(([^)]+)\)$", line.rstrip())
            if match:
                members.add((os.path.normpath(match.group(1)), match.group(2)))
                continue
            match = re.match(r"^LOAD (\S+\.(?:obj|o))$", line.rstrip())
            if match:
                objects.add(os.path.normpath(match.group(1)))
    return members, objects


def owning_packages(paths):
    """The Debian package of each path that belongs to one, by path."""
    if not paths:
        return {}
    # dpkg knows a file by the path it installed, which may lie behind a
    # symbolic link or a "..": each path is asked after in both forms.
    asked = {}
    for path in paths:
        asked.setdefault(os.path.realpath(path), path)
        asked.setdefault(os.path.normpath(path), path)
    out = subprocess.run(["dpkg-query", "-S"] + sorted(asked), capture_output=True, text=True)
    owners = {}
    for line in out.stdout.splitlines():
        packages, _, found = line.partition(": ")
        if found in asked and not packages.startswith("diversion by"):
            owners.setdefault(asked[found], packages.split(", ")[0].split(":")[0])
    return owners


def owning_package(path):
    return owning_packages([path]).get(path)


GCC_PACKAGES = ("gcc-mingw-w64", "g++-mingw-w64")
MINGW_PACKAGES = ("mingw-w64",)


def sort_inputs(members, objects, build, qt, attributed):
    """Sorts what the link took in by the notice that covers it. Returns
    the toolchain's files by Debian package, and a line for each file that
    no notice covers."""
    build = os.path.realpath(build) + os.sep
    qt = os.path.realpath(qt) + os.sep
    problems, elsewhere = [], set()
    for path, member in sorted(members) + [(o, None) for o in sorted(objects)]:
        where = os.path.realpath(os.path.join(build, path))
        if where.startswith(build):
            continue  # ours
        if where.startswith(qt):
            # Qt's own code is under Qt's licence; its bundled libraries are
            # third-party code, each member of which an attribution names.
            archive = os.path.basename(path)
            if member is not None and archive.startswith("libQt6Bundled") \
                    and (archive, member) not in attributed:
                problems.append(f"{archive}({member}): part of a library bundled with Qt, "
                                "and no attribution of Qt's names it")
            continue
        elsewhere.add(path)

    owners = owning_packages(elsewhere)
    by_package = {}
    for path in sorted(elsewhere):
        package = owners.get(path)
        if package is None:
            problems.append(f"{path}: belongs to no Debian package, and no notice covers it")
        elif not package.startswith(GCC_PACKAGES + MINGW_PACKAGES):
            problems.append(f"{path}: from the Debian package {package}, which no notice covers")
        else:
            by_package.setdefault(package, []).append(os.path.basename(path))
    return by_package, problems


def read_sources(qt):
    """The Debian source packages the Qt in qt was built from, with the
    version of each, as its recipe recorded them."""
    path = os.path.join(qt, "share", "varnok-debian-source", "SOURCES")
    try:
        with open(path, encoding="utf-8") as f:
            return dict(line.split(None, 1) for line in f.read().strip().splitlines())
    except FileNotFoundError:
        sys.exit(f"{path} is missing: the Qt in {qt} was built by an older "
                 "scripts/windows/build-qt.sh")


def read_ids(path):
    with open(path, encoding="utf-8") as f:
        lines = (line.split("#")[0].strip() for line in f)
        return {line for line in lines if line}


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                          capture_output=True, text=True).stdout


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        return f.read()


def between(text, first, last):
    """The lines of text from the one starting with first to the one ending with last."""
    start = text.index(first)
    end = text.index(last, start) + len(last)
    return text[start:end]


def section(title, lines):
    return "\n".join([RULE, title, RULE, ""] + lines + [""])


def toolchain_sections(by_package):
    """Notices for the compiler's and the C runtime's libraries the link took in."""
    sections = []
    gcc = [p for p in by_package if p.startswith(GCC_PACKAGES)]
    if gcc:
        names = sorted(n for p in gcc for n in by_package[p])
        copyright_text = read_text("/usr/share/doc/gcc-mingw-w64-base/copyright")
        sections.append(section(
            "GCC runtime libraries: libgcc and libstdc++ "
            "(GPL-3.0-or-later WITH GCC-exception-3.1)",
            [f"Built into varnok.exe from: {', '.join(names)}",
             "Debian packages: " + ", ".join(f"{p} {package_version(p)}" for p in sorted(gcc)),
             "",
             between(copyright_text, "GCC is Copyright", "Free Software Foundation, Inc."),
             "",
             "The runtime libraries are licensed under the GNU General Public License,",
             "version 3 or later (the text is in COPYING), with version 3.1 of the GCC",
             "Runtime Library Exception:",
             "",
             between(copyright_text, "GCC RUNTIME LIBRARY EXCEPTION",
                     "requirements of the license of GCC.")]))

    mingw = [p for p in by_package if p.startswith(MINGW_PACKAGES)]
    if mingw:
        names = sorted(n for p in mingw for n in by_package[p])
        sections.append(section(
            "mingw-w64 runtime and winpthreads (ZPL-2.1, MIT, BSD and public domain parts)",
            [f"Built into varnok.exe from: {', '.join(names)}",
             "Debian packages: " + ", ".join(f"{p} {package_version(p)}" for p in sorted(mingw)),
             "",
             "Debian's copyright record of mingw-w64, as shipped with the packages:",
             "",
             read_text("/usr/share/doc/mingw-w64-common/copyright").rstrip()]))
    return sections


def notices(args):
    with open(os.path.join(args.qt, "share", "varnok-attribution", "attribution.json"),
              encoding="utf-8") as f:
        record = json.load(f)
    qt_source = read_sources(args.qt).get("qt6-base")
    debian = record["qt"]["debianSource"]
    if qt_source != debian["version"]:
        sys.exit(f"The Qt in {args.qt} says it was built from qt6-base {qt_source} in its "
                 f"list of sources, and from {debian['version']} in its attributions")
    members, objects = linked_inputs(args.map)
    if not any(os.path.basename(a).startswith("libQt6") for a, _ in members):
        sys.exit(f"{args.map} shows no Qt archive: is it the map of the program's link?")
    taken = {(os.path.basename(a), m) for a, m in members} | \
        {("", os.path.basename(o)) for o in objects}
    matched = [e for e in record["attributions"]
               if any(tuple(m) in taken for m in e["members"])]
    attributed = {tuple(m) for e in record["attributions"] for m in e["members"]}
    by_package, problems = sort_inputs(members, objects, os.path.dirname(args.map), args.qt,
                                       attributed)
    expected, known = read_ids(args.expect), {e["id"] for e in record["attributions"]}
    matched_ids = {e["id"] for e in matched}
    problems += [f"attribution {i}: expected ({args.expect}), but Qt has no such attribution"
                 for i in sorted(expected - known)]
    problems += [f"attribution {i}: expected ({args.expect}), but the link took in none of "
                 "the code it covers" for i in sorted((expected & known) - matched_ids)]
    if problems:
        sys.exit("The notices of the program would be wrong:\n  " + "\n  ".join(problems))
    for i in sorted(matched_ids - expected):
        print(f"note: attribution {i} is matched too; {args.expect} does not name it yet",
              file=sys.stderr)

    out = [
        "Third-party software in varnok.exe",
        "",
        "Varnok is free software under the GNU General Public License, version 3 or",
        "later (COPYING). varnok.exe also holds the following software, each under",
        "its own licence, whose terms and notices follow.",
        "",
    ]
    upstream = re.split(r"[+-]", debian["version"].split(":")[-1])[0]
    out.append(section(
        f"Qt {upstream} (qtbase) (LGPL-3.0-only)",
        ["Copyright (C) The Qt Company Ltd. and other contributors.",
         f"Built from Debian's source package {debian['package']} {debian['version']}.",
         "Qt is used under the GNU Lesser General Public License, version 3. Its",
         "corresponding source, that Debian source package, comes with every",
         f"release as {args.third_party_archive}, and the source of",
         "Varnok with it, so that the program can be relinked with a modified Qt.",
         ""] + [t["text"].rstrip() + "\n" for t in record["qt"]["licenseTexts"]]))

    for entry in matched:
        lines = [entry["name"] + (f", version {entry['version']}" if entry["version"] else ""),
                 f"Part of Qt's source: {entry['source']}"]
        if entry["homepage"]:
            lines.append(f"Homepage: {entry['homepage']}")
        lines += ["", entry["copyright"].strip(), ""]
        lines += [t["text"].rstrip() + "\n" for t in entry["licenseTexts"]]
        out.append(section(f"{entry['name']} ({entry['licenseId'] or entry['license']})", lines))

    if args.font:
        font_copyright = read_text(args.font_copyright)
        out.append(section(
            f"{os.path.basename(args.font)} (OFL-1.1)",
            ["Carried inside varnok.exe for its Clear buttons.",
             f"Debian package: {owning_package(args.font)} "
             f"{package_version(owning_package(args.font))}",
             "",
             "Debian's copyright record of the font:",
             "",
             font_copyright.rstrip()]))

    out += toolchain_sections(by_package)
    with open(args.out, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("collect")
    c.add_argument("--source", required=True)
    c.add_argument("--build", required=True)
    c.add_argument("--out", required=True)
    n = sub.add_parser("notices")
    n.add_argument("--qt", required=True, help="the prefix of the Qt the program was linked with")
    n.add_argument("--map", required=True)
    n.add_argument("--expect", required=True,
                   help="the ids of the attributions the link must match, one a line")
    n.add_argument("--third-party-archive", required=True,
                   help="the name of the release's archive of Qt's source")
    n.add_argument("--font", help="a font file the program carries")
    n.add_argument("--font-copyright", help="its Debian copyright record")
    n.add_argument("--out", required=True)
    args = parser.parse_args()
    collect(args) if args.command == "collect" else notices(args)


if __name__ == "__main__":
    main()
