#!/usr/bin/env python3
"""Writes engine/case_folding_table.h from Unicode's CaseFolding.txt (Debian's
unicode-data package):

    scripts/make_case_folding.py [CaseFolding.txt] > engine/case_folding_table.h

With --check it compares the committed table with what the file gives, and
exits 77 (skipped) when the file is missing or of another Unicode version.

The table holds the common and simple foldings (status C and S) of the Basic
Multilingual Plane: the one-to-one foldings, as the upcase tables of exFAT and
NTFS and Windows' own comparison map one UTF-16 unit to one. The full
foldings (status F, such as U+00DF to "ss") and the Turkic ones (T) are left
out: those drives never take two characters for one, nor a dotted I for i.
"""

import re
import sys

DEFAULT = "/usr/share/unicode/CaseFolding.txt"
TABLE = "engine/case_folding_table.h"


def version_of(text):
    match = re.search(r"^# CaseFolding-(\S+)\.txt", text, re.M)
    return match.group(1) if match else "unknown"


def foldings(text):
    pairs = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        code, status, mapping = [field.strip() for field in line.split(";")[:3]]
        if status not in ("C", "S"):
            continue
        source, target = int(code, 16), int(mapping, 16)
        if source > 0xFFFF or target > 0xFFFF:
            continue
        pairs.append((source, target))
    return sorted(pairs)


def table(text):
    pairs = foldings(text)
    rows = []
    for start in range(0, len(pairs), 6):
        rows.append("    " + " ".join("{0x%04X, 0x%04X}," % pair for pair in pairs[start:start + 6]))
    return (
        "#pragma once\n\n"
        "// Made by scripts/make_case_folding.py from CaseFolding-%s.txt: do not edit.\n"
        "// Each character of the Basic Multilingual Plane that folds, with its\n"
        "// folding (status C and S), ordered by the character.\n\n"
        "#include <cstdint>\n\n"
        "namespace engine {\n\n"
        "inline constexpr char kCaseFoldingVersion[] = \"%s\";\n\n"
        "inline constexpr struct {\n"
        "    std::uint16_t from;\n"
        "    std::uint16_t to;\n"
        "} kCaseFoldings[] = {\n%s\n};\n\n"
        "}  // namespace engine\n" % (version_of(text), version_of(text), "\n".join(rows))
    )


def main(args):
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    source = args[0] if args else DEFAULT
    try:
        with open(source, encoding="utf-8") as f:
            text = f.read()
    except OSError as failure:
        if check:
            print("skipped: %s" % failure)
            return 77
        raise
    made = table(text)
    if not check:
        sys.stdout.write(made)
        return 0
    committed_path = args[1] if len(args) > 1 else TABLE
    with open(committed_path, encoding="utf-8") as f:
        committed = f.read()
    wanted = re.search(r'kCaseFoldingVersion\[\] = "([^"]*)"', committed)
    if not wanted or wanted.group(1) != version_of(text):
        print("skipped: %s is of Unicode %s, the table of %s" %
              (source, version_of(text), wanted.group(1) if wanted else "no version"))
        return 77
    if made != committed:
        print("%s is not what %s gives: make it again with scripts/make_case_folding.py" % (committed_path, source))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
