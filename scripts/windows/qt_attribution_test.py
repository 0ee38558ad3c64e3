#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""qt_attribution.py notices on small made-up links: it writes the notices
when every part taken in is covered, and fails, naming the part, when a
notice would be missing or name the wrong Qt; and how collect reads the
attribution files of both Qt versions' forms."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qt_attribution.py")
QT_VERSION = "6.4.2+dfsg-10"

# What the made-up Qt recorded: one attribution in a Qt module, one in a
# bundled library.
ATTRIBUTIONS = [
    {"id": "md4c", "name": "MD4C", "members": [["libQt6Gui.a", "qtextmarkdownimporter.cpp.obj"]]},
    {"id": "freetype", "name": "Freetype 2", "members": [["libQt6BundledFreetype.a", "ftbase.c.obj"]]},
]
# A link that takes in both, and code of our own.
MAP = [
    "Archive member included to satisfy reference by file (symbol)",
    "",
    "window/libvarnok_window.a(marginpanel.cpp.obj)",
    "                              CMakeFiles/varnok.dir/main.cpp.obj (symbol)",
    "{qt}/lib/libQt6Gui.a(qtextmarkdownimporter.cpp.obj)",
    "{qt}/lib/libQt6Gui.a(qguiapplication.cpp.obj)",
    "{qt}/lib/libQt6BundledFreetype.a(ftbase.c.obj)",
    "",
    "LOAD CMakeFiles/varnok.dir/main.cpp.obj",
    "LOAD {qt}/lib/objects-Release/Gui_resources_1/.rcc/qrc_qpdf.cpp.obj",
]
EXPECTED_IDS = ["md4c", "freetype"]

# name, lines added to the map, lines taken out of it, the ids expected,
# the qt6-base version the prefix's list of sources names, and what the
# run must say when it fails (None: it succeeds).
CASES = [
    ("every part covered", [], [], EXPECTED_IDS, QT_VERSION, None),
    ("a bundled library's member outside every attribution",
     ["{qt}/lib/libQt6BundledFreetype.a(ftsynth.c.obj)"], [], EXPECTED_IDS, QT_VERSION,
     "libQt6BundledFreetype.a(ftsynth.c.obj)"),
    ("an expected attribution no longer matched",
     [], ["{qt}/lib/libQt6Gui.a(qtextmarkdownimporter.cpp.obj)"], EXPECTED_IDS, QT_VERSION,
     "attribution md4c"),
    ("an archive member from outside Qt and every Debian package",
     ["/nonexistent/varnok/libmystery.a(mystery.o)"], [], EXPECTED_IDS, QT_VERSION,
     "/nonexistent/varnok/libmystery.a"),
    ("a plain object from outside Qt and every Debian package",
     ["LOAD /nonexistent/varnok/extra.o"], [], EXPECTED_IDS, QT_VERSION,
     "/nonexistent/varnok/extra.o"),
    ("the prefix's list of sources names another qt6-base",
     [], [], EXPECTED_IDS, "6.4.2+dfsg-11", "6.4.2+dfsg-11"),
    ("a prefix without a list of sources", [], [], EXPECTED_IDS, None, "SOURCES is missing"),
]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Notices(unittest.TestCase):
    def test_cases(self):
        for name, added, removed, ids, sources, failure in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                qt = os.path.join(work, "qt")
                record = {
                    "qt": {"debianSource": {"package": "qt6-base", "version": QT_VERSION},
                           "licenseTexts": [{"file": "LGPL-3.0-only.txt", "text": "LGPL text"}]},
                    "attributions": [dict(a, version="", homepage="", license="", licenseId="L",
                                          copyright="", licenseTexts=[], source="src/3rdparty")
                                     for a in ATTRIBUTIONS],
                }
                write(os.path.join(qt, "share", "varnok-attribution", "attribution.json"),
                      json.dumps(record))
                if sources:
                    write(os.path.join(qt, "share", "varnok-debian-source", "SOURCES"),
                          f"qt6-base {sources}\nmingw-w64 10.0.0-3\n")
                lines = [line for line in MAP if line not in removed] + added
                build = os.path.join(work, "build")
                write(os.path.join(build, "varnok.map"), "\n".join(lines).format(qt=qt) + "\n")
                write(os.path.join(work, "ids.txt"), "# kept in the repository\n" + "\n".join(ids))
                out = os.path.join(build, "NOTICES.txt")
                run = subprocess.run(
                    [sys.executable, SCRIPT, "notices", "--qt", qt,
                     "--map", os.path.join(build, "varnok.map"),
                     "--expect", os.path.join(work, "ids.txt"),
                     "--third-party-archive", "varnok-9.9-third-party-src.tar", "--out", out],
                    capture_output=True, text=True)
                if failure is None:
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with open(out, encoding="utf-8") as f:
                        notices = f.read()
                    for text in ("MD4C", "Freetype 2", f"qt6-base {QT_VERSION}",
                                 "varnok-9.9-third-party-src.tar"):
                        self.assertIn(text, notices)
                else:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn(failure, run.stderr)
                    self.assertFalse(os.path.exists(out))


# How Qt's qt_attribution.json files name an attribution's files and its
# copyright: as a text (Qt 6.4) or as a list (Qt 6.8), each read the same.
SCOPE_CASES = [
    ("files as a text", {"Files": "a.c, b.c  c.c"}, {"a.c", "b.c", "c.c"}),
    ("files as a list", {"Files": ["a.c", "b.c", "c.c"]}, {"a.c", "b.c", "c.c"}),
]
COPYRIGHT_CASES = [
    ("copyright as a text", {"Copyright": "(C) One\n(C) Two"}, "(C) One\n(C) Two"),
    ("copyright as a list", {"Copyright": ["(C) One", "(C) Two"]}, "(C) One\n(C) Two"),
]


class Collect(unittest.TestCase):
    def setUp(self):
        sys.dont_write_bytecode = True  # nothing left in the tree
        sys.path.insert(0, os.path.dirname(SCRIPT))
        import qt_attribution  # pylint: disable=import-outside-toplevel
        self.module = qt_attribution
        sys.path.pop(0)

    def test_files(self):
        for name, fields, expected in SCOPE_CASES:
            with self.subTest(name):
                files, prefixes = self.module.entry_scope("/qt", "/qt/lib", dict(fields, Id="x"))
                self.assertEqual(files, {os.path.join("/qt/lib", f) for f in expected})
                self.assertEqual(prefixes, [])

    def test_copyright(self):
        for name, fields, expected in COPYRIGHT_CASES:
            with self.subTest(name):
                self.assertEqual(self.module.licence_texts("/qt/lib", fields), ([], expected))


if __name__ == "__main__":
    unittest.main()
