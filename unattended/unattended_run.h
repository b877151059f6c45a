#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup_run.h"

namespace unattended {

// The exit status of an unattended run.
enum ExitStatus : int {
    kAllBackedUp = 0,       // every processed file was backed up
    kSomeNotBackedUp = 1,   // the run finished, some files were not, or a source folder is missing
    kRunFailed = 2,         // the run could not start, or failed as a whole
    kCopiesAbandoned = 3,   // stopped by a signal with copies that did not end (a share or drive that no longer answers)
    kStoppedBySignal = 128, // plus the signal's number: the run was stopped (130 SIGINT, 143 SIGTERM)
};

// What an unattended run takes from the host, so that tests can stand in
// for parts of it.
struct Host {
    // The program folder; may throw platform::Failure.
    std::function<std::string()> programFolder;
    engine::FlushTarget flush;
    std::vector<std::string> mediaFolders;
    // The signal that asks the run to stop (platform::stopSignal), 0 for none.
    std::function<int()> stopSignal = [] { return 0; };
    // Whether `err` is a terminal a person watches, which then shows the
    // run's progress on one line.
    bool progressOnTerminal = false;
    // Copies one file (platform::copyFile); tests give one that hangs.
    engine::CopyFile copy = platform::copyFile;
    // How long a stopped run waits for its copies under way.
    std::chrono::milliseconds abandonStuckCopiesAfter = engine::kStuckWorkersWaitedFor;
};

// The host's own: platform::programFolder, platform::flushFileSystem,
// platform::removableMediaFolders, platform::stopSignal and
// platform::standardErrorIsTerminal.
Host thisHost();

// Backs the saved selection up once, as the main window's Start Backup does
// (the same run, log and flush), while holding the program folder's lock
// for the run. `allFileTypes`, `quick` and `keepVersions` (engine::RunSettings) hold for
// this run alone and are never saved.
// Each failure line of the log goes to `err` as it is written; at the end
// the three counts go to `out` in the summary's words, one a line ("3 Files
// Processed", "3 Files Backed Up", "0 Files NOT Backed Up").
//
// Returns kRunFailed, with the failure on `err` and no counts, when the
// program folder cannot be had, another run holds it, a selection file
// cannot be read, or no source folder is saved at all (then nothing is
// written, no selection file either, and `err` says how to make a
// selection); returns kRunFailed after the counts when the run reports a
// failure of its own (a selection file or the log that cannot be written,
// an absent target drive, a failed flush). A saved source folder that does
// not exist is backed up as the window backs it up (its mirror made,
// nothing logged), and is a line on `err` before the run and
// kSomeNotBackedUp at least. When `host.stopSignal` tells of a signal the
// run stops at its next file: the copies under way end whole, every line
// known reaches the log, `err` says how many files were processed, no
// counts go to `out`, and kStoppedBySignal plus the signal comes back.
// Copies under way that have not ended within the run's time for them
// (engine::CopiesAbandoned) are left in their calls: `err` says how many,
// and kCopiesAbandoned comes back; the process should then end.
// With `host.progressOnTerminal` each file's progress is shown on `err` on
// one line, rewritten in place and cleared at the end.
//
// What goes to `err` is shown as the log shows it (engine::shownOnOneLine).
// A write that `out` or `err` fails (a closed stream, a pipe whose reader
// has gone) is passed over: it never ends or fails the run. Never throws.
int backUpSavedSelection(bool allFileTypes, const Host& host, std::ostream& out, std::ostream& err,
                         bool quick = false, std::optional<unsigned> keepVersions = std::nullopt);

// Prints the earlier versions of the source file `sourcePath` (see
// engine::earlierVersionsOfSource) under the saved target folder to `out`,
// one path a line, newest first, as the log shows a path; none where it has
// none. Returns kAllBackedUp, or kRunFailed with the failure on `err` when
// the program folder, the target-folder file or the versions' folder cannot
// be read or the path names no file. Never throws.
int listEarlierVersions(const std::string& sourcePath, const Host& host, std::ostream& out, std::ostream& err);

}  // namespace unattended
