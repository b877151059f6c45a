#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/backup_run.h"

namespace unattended {

// The exit status of an unattended run.
enum ExitStatus : int {
    kAllBackedUp = 0,       // every processed file was backed up
    kSomeNotBackedUp = 1,   // the run finished, some files were not
    kRunFailed = 2,         // the run could not start, or failed as a whole
};

// What an unattended run takes from the host, so that tests can stand in
// for parts of it.
struct Host {
    // The program folder; may throw platform::Failure.
    std::function<std::string()> programFolder;
    engine::FlushTarget flush;
    std::vector<std::string> mediaFolders;
};

// The host's own: platform::programFolder, platform::flushFileSystem and
// platform::removableMediaFolders.
Host thisHost();

// Backs the saved selection up once, as the main window's Start Backup does
// (the same run, log and flush), while holding the program folder's lock.
// `allFileTypes` holds for this run alone and is never saved. Each failure
// line of the log goes to `err` as it is written; at the end the three
// counts go to `out` in the summary's words, one a line ("3 Files
// Processed", "3 Files Backed Up", "0 Files NOT Backed Up").
// Returns kRunFailed, with the failure on `err` and no counts, when the
// program folder cannot be had, another program holds it, or a selection
// file cannot be read; returns kRunFailed after the counts when the run
// reports a failure of its own (a selection file or the log that cannot be
// written, an absent target drive, a failed flush). What goes to `err` is
// shown as the log shows it (engine::shownOnOneLine). A write that `out` or
// `err` fails (a closed stream, a pipe whose reader has gone) is passed
// over: it never ends or fails the run. Never throws.
int backUpSavedSelection(bool allFileTypes, const Host& host, std::ostream& out, std::ostream& err);

}  // namespace unattended
