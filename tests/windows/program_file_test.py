#!/usr/bin/python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What Windows and Explorer read from varnok.exe without running it: the
application manifest, the version strings, and what keeps two builds of one
commit alike (no time stamp, no path of the build machine's).

  program_file_test.py VARNOK_EXE VERSION SOURCE_DIR BUILD_DIR

VERSION is the project's version, from which every version in the file is
made. Skips itself (exit 77) without python3-pefile.
"""

import sys
import xml.etree.ElementTree as ElementTree

try:
    import pefile
except ImportError:
    print("skipped: python3-pefile is not installed")
    sys.exit(77)

RT_VERSION = 16
RT_MANIFEST = 24
# The manifest Windows reads when it starts the program.
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SETTINGS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"

WINDOWS_8_1 = "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def settings(namespace, name):
    return f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings/{{{namespace}}}{name}"


# (what, element path, attribute or None for the text, expected). Windows
# ignores an element in another namespace without a word, so the namespaces
# are part of what is checked.
MANIFEST_ROWS = [
    ("per-monitor DPI awareness, V2 (Windows 10 1703 on)",
     settings(SETTINGS_2016, "dpiAwareness"), None, "PerMonitorV2"),
    ("per-monitor awareness on systems before dpiAwareness",
     settings(SETTINGS_2005, "dpiAware"), None, "true/pm"),
    ("UTF-8 as the ANSI code page", settings(SETTINGS_2019, "activeCodePage"), None, "UTF-8"),
    ("paths past MAX_PATH", settings(SETTINGS_2016, "longPathAware"), None, "true"),
    ("the invoking user's rights, no elevation",
     f"{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/{{{ASM_V3}}}requestedPrivileges/"
     f"{{{ASM_V3}}}requestedExecutionLevel", "level", "asInvoker"),
    ("no UI access",
     f"{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/{{{ASM_V3}}}requestedPrivileges/"
     f"{{{ASM_V3}}}requestedExecutionLevel", "uiAccess", "false"),
    # A wrong architecture stops the program with a side-by-side error.
    ("the program's own identity, for x64",
     f"{{{ASM_V1}}}assemblyIdentity", "processorArchitecture", "amd64"),
]

COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "publicKeyToken": "6595b64144ccf1df",
}


def resources(pe, type_id):
    """{(name id, language): bytes} of one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != type_id:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found[(name.id, language.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def check_manifest(pe, file_version, failures):
    manifests = resources(pe, RT_MANIFEST)
    if [key[0] for key in manifests] != [CREATEPROCESS_MANIFEST_RESOURCE_ID]:
        failures.append(f"want one manifest, resource {CREATEPROCESS_MANIFEST_RESOURCE_ID}; "
                        f"found {sorted(manifests)}")
        if not manifests:
            return
    text = next(iter(manifests.values()))
    try:
        # Windows refuses to start a program whose manifest is not well formed.
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        failures.append(f"manifest is not well-formed XML: {error}")
        return
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        failures.append(f"manifest root is {root.tag} {root.attrib}")

    for what, path, attribute, expected in MANIFEST_ROWS:
        elements = root.findall(path)
        values = [element.get(attribute) if attribute else (element.text or "").strip()
                  for element in elements]
        if values != [expected]:
            failures.append(f"manifest, {what}: want {expected!r} once at {path}, found {values}")

    identity = root.find(f"{{{ASM_V1}}}assemblyIdentity")
    if identity is not None and identity.get("version") != file_version:
        failures.append(f"manifest identity version {identity.get('version')}, "
                        f"want {file_version}")

    systems = [element.get("Id") for element in root.findall(
        f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/"
        f"{{{COMPATIBILITY}}}supportedOS")]
    if sorted(systems) != sorted([WINDOWS_8_1, WINDOWS_10]):
        failures.append(f"supportedOS: want Windows 8.1 and 10/11, found {systems}")

    dependencies = [element.attrib for element in root.findall(
        f"{{{ASM_V1}}}dependency/{{{ASM_V1}}}dependentAssembly/{{{ASM_V1}}}assemblyIdentity")]
    controls = [d for d in dependencies
                if {k: d.get(k) for k in COMMON_CONTROLS} == COMMON_CONTROLS
                and d.get("processorArchitecture") in ("*", "amd64")]
    if len(dependencies) != 1 or len(controls) != 1:
        failures.append(f"want the one dependency Common Controls 6, found {dependencies}")


def check_version(pe, version, failures):
    parts = (version.split(".") + ["0"] * 4)[:4]
    file_version = ".".join(str(int(part)) for part in parts)
    expected = {
        "CompanyName": "The Varnok developers",
        "FileDescription": "Varnok",
        "FileVersion": file_version,
        "InternalName": "varnok",
        "LegalCopyright": "\N{COPYRIGHT SIGN} The Varnok developers. Licence: GPL-3.0-or-later",
        "OriginalFilename": "varnok.exe",
        "ProductName": "Varnok",
        "ProductVersion": version,
    }
    tables = {}
    translations = []
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            if block.Key == b"StringFileInfo":
                for table in block.StringTable:
                    tables[table.LangID.decode().upper()] = {
                        key.decode(): value.decode() for key, value in table.entries.items()}
            elif block.Key == b"VarFileInfo":
                for var in block.Var:
                    translations += var.entry.values()
    # Explorer finds the table through the translation: U.S. English, Unicode.
    if list(tables) != ["040904B0"] or translations != ["0x0409 0x04b0"]:
        failures.append(f"want one string table 040904B0 named by the translation, "
                        f"found {list(tables)} and {translations}")
    strings = next(iter(tables.values()), {})
    for key, value in expected.items():
        if strings.get(key) != value:
            failures.append(f"version string {key}: want {value!r}, found {strings.get(key)!r}")
    for key in sorted(set(strings) - set(expected)):
        failures.append(f"version string {key} is not one of ours: {strings[key]!r}")

    # The caption's numbers: the fixed part, which must say what the strings say.
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    numbers = None if fixed is None else (
        f"{fixed.FileVersionMS >> 16}.{fixed.FileVersionMS & 0xFFFF}."
        f"{fixed.FileVersionLS >> 16}.{fixed.FileVersionLS & 0xFFFF}")
    if numbers != file_version:
        failures.append(f"fixed file version {numbers}, want {file_version}")
    return file_version


def check_reproducible(pe, data, folders, failures):
    if pe.FILE_HEADER.TimeDateStamp != 0:
        failures.append(f"the PE header carries a time stamp: {pe.FILE_HEADER.TimeDateStamp}")
    for folder in folders:
        folder = folder.rstrip("/")
        for encoding in ("utf-8", "utf-16-le"):
            at = data.find(folder.encode(encoding))
            if at >= 0:
                failures.append(f"the build path {folder!r} ({encoding}) is inside, at {at:#x}")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    exe, version, source_dir, build_dir = sys.argv[1:]
    with open(exe, "rb") as file:
        data = file.read()
    pe = pefile.PE(data=data)
    failures = []
    file_version = check_version(pe, version, failures)
    check_manifest(pe, file_version, failures)
    check_reproducible(pe, data, [source_dir, build_dir], failures)
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"{exe}: manifest, version strings and reproducibility as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
