#pragma once

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/path_rules.h"

namespace engine {

// What the user has chosen for a backup.
struct Selection {
    std::string targetFolder;
    std::vector<std::string> sourceFolders;  // in list order
    bool allFileTypes = false;
};

inline constexpr const char* kTargetFolderFile = "velmora1.dat";
inline constexpr const char* kFolderListFile = "velmora.dat";

// The target folder before anything is loaded: "C:\temp" on Windows, "/tmp"
// on POSIX.
std::string defaultTargetFolder(platform::PathStyle style);

// The four below tell every Failure as one of loading or saving the
// selection, with the selection file's path: "Cannot load the target folder
// from '/opt/backup/velmora1.dat': Is a directory".

// The target folder saved in the program folder: the last line of the
// target-folder file, or the default when the file is empty. A missing file
// is created empty and gives the default. Throws Failure when the file exists
// but cannot be read, or is missing and cannot be created.
std::string loadTargetFolder(const std::string& programFolder);

// The source folders saved in the program folder, one per line, as they
// stand (no change of case, no test for duplicates). A missing file is
// created empty. Throws Failure like loadTargetFolder.
std::vector<std::string> loadSourceFolders(const std::string& programFolder);

// Rewrites the target-folder file whole with `target` as its only line.
// Throws Failure when it cannot be written, or when `target` holds a line
// break, which the file cannot hold.
void saveTargetFolder(const std::string& programFolder, const std::string& target);

// Rewrites the folder-list file whole, one entry per line. Entries that hold
// a line break cannot be saved and must be left out by the caller. An entry
// the file cannot hold as it is (platform::textFileCanHold: on Windows a
// name with a character the ANSI code page lacks) is left out and every
// other entry saved, and then a Failure names it ("Cannot save the folder
// list to '...\velmora.dat': The folder C:\jobs\日本 holds a character the
// ANSI code page cannot hold; every other folder is saved").
// Throws Failure when the file cannot be written.
void saveSourceFolders(const std::string& programFolder, const std::vector<std::string>& folders);

// Whether `entry` holds a CR or LF, which no line of a selection file can.
bool holdsLineBreak(const std::string& entry);

// The failure that refuses such an entry.
platform::Failure lineBreakFailure(const std::string& entry);

}  // namespace engine
