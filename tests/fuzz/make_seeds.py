#!/usr/bin/env python3
"""Writes the seed inputs of both fuzz targets into the folder given.

The seeds hold what damaged or hand-edited input brings: NUL bytes, lone
CRs, a megabyte line, invalid UTF-8, entries without a root, relative
entries and ".." parts. Seeds over the fuzzing length go to large/, which
is run once as it stands.
"""
import os
import sys

MEGABYTE_LINE = b"/" + b"a" * (1 << 20)


def selection(target: bytes, folders: bytes) -> bytes:
    # One byte for the length of the target-folder file's text, then both texts.
    assert len(target) < 256
    return bytes([len(target)]) + target + folders


def paths(windows: bool, first: bytes, second: bytes) -> bytes:
    # One byte for the style, one for the first text's length, then both texts.
    assert len(first) < 256
    return bytes([1 if windows else 0, len(first)]) + first + second


SEEDS = {
    "selection": {
        "plain": selection(b"/backup\r\n", b"/jobs/2001\r\n/tmp\r\n"),
        "nul_bytes": selection(b"/tm\0p\r\n", b"/a\0b\r\n/c\r\n\0\r\n"),
        "lone_crs": selection(b"/a\r/b\r", b"/x\r/y\r\r/z"),
        "line_feeds": selection(b"/a\n\n", b"/x\n/y\n"),
        "invalid_utf8": selection(b"/\xff\xfe\r\n", b"/\xc3(\r\n/\xed\xa0\x80\r\n/\xf8\x88\x80\x80\x80\r\n"),
        "no_root": selection(b"", b"\r\n\r\nC:\r\nC:\\JOBS\r\n"),
        "relative": selection(b"backup\r\n", b"jobs/2001\r\n./x\r\n~/y\r\n"),
        "dot_parts": selection(b"/t/../u\r\n", b"/x/../../etc\r\n/..\r\n/./a\r\n/a/.\r\n/a/..\r\n//..//\r\n"),
        "large/megabyte_line": selection(b"/t\r\n", MEGABYTE_LINE + b"\r\n/b\r\n"),
        "large/megabyte_target": selection(b"", MEGABYTE_LINE),
    },
    "path_rules": {
        "posix": paths(False, b"/backup", b"/jobs/2001"),
        "windows": paths(True, b"D:\\BACKUP", b"C:\\JOBS\\2001"),
        "windows_root": paths(True, b"D:\\", b"C:\\"),
        "drive_alone": paths(True, b"D:", b"C:"),
        "windows_dot_parts": paths(True, b"D:\\B", b"C:\\..\\x\\.\\y"),
        "posix_dot_parts": paths(False, b"/b", b"/x/../../etc/."),
        "relative": paths(False, b"backup", b"jobs/2001/"),
        "empty_target": paths(False, b"", b"/x"),
        "nul_bytes": paths(False, b"/b\0", b"/x\0/y"),
        "invalid_utf8": paths(True, b"D:\\\xff", b"C:\\\xc3(\\\xed\xa0\x80"),
        "pattern": paths(False, b"*.dwg", b"PLAN.DWG"),
        "pattern_backtracking": paths(False, b"*a*a*a*a*b", b"a" * 200),
        "lone_crs": paths(False, b"/a\r", b"/b\r/c\r"),
        "large/megabyte_line": paths(False, b"/t", MEGABYTE_LINE + b"/"),
    },
}


def main() -> None:
    out = sys.argv[1]
    for target, seeds in SEEDS.items():
        for name, data in seeds.items():
            path = os.path.join(out, target, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
