#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""copyright.py applies REUSE.toml itself, as Debian 12's reuse (1.1.2) does
not read it: which files an annotation covers, what each precedence makes of
a file's own SPDX lines, that applying it to what a newer reuse reports (which
has it applied already) changes nothing, and that what it does not handle
stops it, naming the trouble."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "copyright.py")

# A __pycache__ next to copyright.py would be a file without SPDX lines in
# the source tree.
sys.dont_write_bytecode = True
_spec = importlib.util.spec_from_file_location("copyright", SCRIPT)
copyright = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(copyright)

# The made-up notices below are not this file's: REUSE passes over them.
# REUSE-IgnoreStart
TOML = """
version = 1

[[annotations]]
path = ["docs/*.png", "data/**"]
precedence = "override"
SPDX-FileCopyrightText = "Data Holder"
SPDX-License-Identifier = "CC0-1.0"

[[annotations]]
path = "data/keep/**"
SPDX-FileCopyrightText = "SPDX-FileCopyrightText: Kept Holder"
SPDX-License-Identifier = "MIT"

[[annotations]]
path = "mixed/**"
precedence = "aggregate"
SPDX-FileCopyrightText = ["Second Holder", "Third Holder"]
SPDX-License-Identifier = "MIT"
"""

OWN = (["Own Holder"], ["GPL-3.0-or-later"])
NONE = ([], [])
DATA = (["Data Holder"], ["CC0-1.0"])
KEPT = (["Kept Holder"], ["MIT"])

# name, path, what the file says of itself (holders, licences), and what
# the copyright file is to give it.
COVERAGE = [
    ('"*" takes in a file of the folder', "docs/a.png", NONE, DATA),
    ('"*" stays in its folder', "docs/old/a.png", NONE, NONE),
    ("a pattern matches the whole path", "docs/a.pngx", NONE, NONE),
    ('"**" reaches any depth', "data/a/b/c.bin", NONE, DATA),
    ('"data/**" is not "data*"', "database/c.bin", NONE, NONE),
    ("the last matching annotation wins", "data/keep/c.bin", NONE, KEPT),
    ("override: the file's own lines are not taken", "data/c.bin", OWN, DATA),
    ("closest: the file's own lines are taken", "data/keep/c.txt", OWN, OWN),
    ("closest: only the licence the file lacks is added", "data/keep/c.txt",
     (["Own Holder"], []), (["Own Holder"], ["MIT"])),
    ("closest: only the holder the file lacks is added", "data/keep/c.txt",
     ([], ["GPL-3.0-or-later"]), (["Kept Holder"], ["GPL-3.0-or-later"])),
    ("aggregate: both are taken", "mixed/c.txt", OWN,
     (["Own Holder", "Second Holder", "Third Holder"], ["GPL-3.0-or-later", "MIT"])),
    ("a file no annotation covers keeps what it says", "src/main.cpp", OWN, OWN),
]

# name, REUSE.toml, and what the refusal names.
REFUSED = [
    ("another version", 'version = 2', "version 2"),
    ("an unknown key", 'version = 1\n[[annotations]]\npath = "a"\nSPDX-FileContributor = "x"',
     "SPDX-FileContributor"),
    ("an unknown table", 'version = 1\n[other]\nkey = 1', "other"),
    ("an escape", 'version = 1\n[[annotations]]\npath = "a\\\\*b"', "escape"),
    ('"**/"', 'version = 1\n[[annotations]]\npath = "a/**/b"', '"**/"'),
    ("a licence expression",
     'version = 1\n[[annotations]]\npath = "a"\nSPDX-License-Identifier = "MIT OR Apache-2.0"',
     "MIT OR Apache-2.0"),
    ("an unknown precedence", 'version = 1\n[[annotations]]\npath = "a"\nprecedence = "nearest"',
     "nearest"),
    ("an annotation without a path", 'version = 1\n[[annotations]]\nprecedence = "override"', "path"),
]

HEADER = "SPDXVersion: SPDX-2.1\nDataLicense: CC0-1.0\n"
# Two files of our own, so that theirs is the group that becomes "Files: *".
MAIN_FILE = "".join(f"""
FileName: ./src/{name}
LicenseInfoInFile: GPL-3.0-or-later
FileCopyrightText: <text>SPDX-FileCopyrightText: Own Holder</text>
""" for name in ("main.cpp", "main.h"))
# A file only REUSE.toml covers, as reuse 1 reports it (and with
# REUSE.toml listed as a file of its own), and as a newer one does.
OLD_REUSE = MAIN_FILE + """
FileName: ./REUSE.toml
LicenseInfoInFile: GPL-3.0-or-later
FileCopyrightText: <text>SPDX-FileCopyrightText: Own Holder</text>

FileName: ./docs/a.png
LicenseInfoInFile: NONE
FileCopyrightText: NONE
"""
NEW_REUSE = MAIN_FILE + """
FileName: ./docs/a.png
LicenseInfoInFile: CC0-1.0
FileCopyrightText: <text>Data Holder</text>
"""
COVERED = "Files: docs/a.png\nCopyright: Data Holder\nLicense: CC0-1.0\n"
# REUSE-IgnoreEnd

# name, what reuse reports, and what the copyright file holds or the
# failure names.
RUNS = [
    ("reuse 1", OLD_REUSE, COVERED),
    ("reuse 3 and later", NEW_REUSE, COVERED),
    ("a REUSE.toml in a subfolder, which reuse 1 lists", OLD_REUSE.replace(
        "./REUSE.toml", "./docs/REUSE.toml"), "docs/REUSE.toml: a REUSE.toml below"),
    ("a file nothing covers", OLD_REUSE.replace("./docs/a.png", "./docs/old/a.png"),
     "docs/old/a.png"),
]


class CopyrightTest(unittest.TestCase):
    def test_coverage(self):
        annotations = copyright.parse_reuse_toml(TOML)
        for name, path, own, expected in COVERAGE:
            with self.subTest(name):
                got = copyright.annotate(annotations, path, *own)
                self.assertEqual([sorted(set(x)) for x in got], [sorted(x) for x in expected])
                again = copyright.annotate(annotations, path, *got)
                self.assertEqual([set(x) for x in again], [set(x) for x in got],
                                 "applied again, it changed")

    def test_refused(self):
        for name, toml, named in REFUSED:
            with self.subTest(name):
                with self.assertRaises(ValueError) as raised:
                    copyright.parse_reuse_toml(toml)
                self.assertIn(named, str(raised.exception))

    def test_runs(self):
        for name, report, expected in RUNS:
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                source = os.path.join(work, "source")
                os.makedirs(os.path.join(source, "LICENSES"))
                with open(os.path.join(source, "REUSE.toml"), "w", encoding="utf-8") as stream:
                    stream.write(TOML)
                for licence in ("CC0-1.0", "MIT"):
                    with open(os.path.join(source, "LICENSES", licence + ".txt"), "w",
                              encoding="utf-8") as stream:
                        stream.write(f"The {licence} text.\n")
                with open(os.path.join(work, "report"), "w", encoding="utf-8") as stream:
                    stream.write(HEADER + report)
                reuse = os.path.join(work, "reuse")
                with open(reuse, "w", encoding="utf-8") as stream:
                    stream.write(f"#!/bin/sh\nexec cat '{work}/report'\n")
                os.chmod(reuse, 0o755)
                output = os.path.join(work, "copyright")
                run = subprocess.run([sys.executable, SCRIPT, reuse, source, output],
                                     capture_output=True, text=True, check=False)
                if expected == COVERED:
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with open(output, encoding="utf-8") as stream:
                        self.assertIn(expected, stream.read())
                else:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn(expected, run.stderr)


if __name__ == "__main__":
    unittest.main()
