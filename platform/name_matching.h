#pragma once

#include <string>

namespace platform {

// How the file system of a folder matches file names: the drives of Windows
// (FAT, exFAT, NTFS as Windows keeps it) take two names that differ in case
// for one, and some drop a trailing dot or space, so two files of a source
// folder can come to one name there.
struct NameMatching {
    bool ignoresCase = false;
    bool dropsTrailingDotsAndSpaces = false;
};

// Finds out how `folder` matches names, by making a private file of a fresh
// name there and looking it up in other forms; the file is gone again when
// this returns (one that a killed process leaves is a stale temporary, which
// platform::removeStaleTemporaries removes). Throws Failure when no file can
// be made in the folder.
NameMatching nameMatchingOf(const std::string& folder);

}  // namespace platform
