#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/copy_workers.h"
#include "engine/folder_chain.h"
#include "engine/ordered_log.h"
#include "engine/selection.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/removable_media.h"

namespace engine {

struct RunCounts {
    std::int64_t processed = 0;
    std::int64_t backedUp = 0;
    std::int64_t notBackedUp = 0;
};

// The one way the run reaches the windows.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The progress text of a file, just before it is copied; it must reach
    // the screen at once. Called on the run's worker threads, several files
    // being copied at once, but never two calls at the same time.
    virtual void showProgress(const std::string& text) = 0;
    // A failure of the run itself (the selection files or the log could not
    // be written; the target's drive is absent, platform::deviceUnavailable,
    // and then nothing is copied). Called at most once per run, on the thread
    // that called runBackup; the run goes on unless the drive is absent.
    virtual void reportRunFailure(const platform::Failure& failure) = 0;
    // Each failure line of the log as the run writes it, in the log's order,
    // even when the log itself cannot take it; on the thread that called
    // runBackup. The windows show the log on request alone, so they need not
    // hear of it.
    virtual void failureLogged(const std::string& /*line*/) {}
    // Called on the thread that called runBackup at least every 100 ms
    // while the copies go on: what it throws stops the run as what
    // showProgress throws does, so that a run whose every worker is stuck
    // in a call that does not return still hears the request.
    virtual void stopPoint() {}
};

// What an observer throws to stop a run soon, as when the program is asked
// to end (see runBackup), and what runBackup then throws back.
class RunStopped : public std::exception {
public:
    RunStopped() = default;
    explicit RunStopped(std::optional<platform::Failure> flushFailure) : flushFailure_(std::move(flushFailure)) {}

    const char* what() const noexcept override { return "the backup run was stopped"; }

    // As runBackup throws it: why the copies made before the stop may not
    // all be on the device yet (the flush failed, or did not end in time);
    // none when they are.
    const std::optional<platform::Failure>& flushFailure() const noexcept { return flushFailure_; }

private:
    std::optional<platform::Failure> flushFailure_;
};

// What runBackup throws for a stopped run some of whose copies had not
// ended RunSettings::abandonStuckCopiesAfter after the stop (a share or
// drive that no longer answers): their workers are left in their calls,
// with the run's state kept for them, every other line is in the log, and
// the caller should end the process soon.
class CopiesAbandoned : public RunStopped {
public:
    explicit CopiesAbandoned(std::size_t copies) : copies_(copies) {}
    const char* what() const noexcept override { return "the backup run was stopped with copies that did not end"; }
    std::size_t copies() const noexcept { return copies_; }

private:
    std::size_t copies_;
};

// What the programs tell of the copies a stopped run abandoned
// (CopiesAbandoned): "2 copies under way did not end (a share or drive that
// no longer answers) and were abandoned: those files are not backed up".
std::string abandonedCopiesText(std::size_t copies);

// The failure that ended a run by anything but RunStopped: a Failure as it
// is, anything else (a fault nobody foresaw, memory run out) as a failure to
// run the backup, with the exception's text. For the boundaries of the run's
// thread and of the program, which tell it and go on; call it only inside a
// catch block. Never throws.
platform::Failure failureEndingRun() noexcept;

// "Backing Up :  <source path>  to  <destination folder>"
std::string progressText(const std::string& sourcePath, const std::string& destinationFolder);

// Makes every file written under the target root durable on its device.
// The program passes platform::flushFileSystem; a benchmark may pass one
// that does nothing, to time the copying alone. Throws Failure.
using FlushTarget = std::function<void(const std::string& targetRoot)>;

// Copies one file as platform::copyFile does, which is what the program
// passes; a test may pass one that slows a copy down. Called on the run's
// worker threads, several at once; the run asks for an early write back
// when more than one worker runs, and passes the settings' settle interval.
// Throws Failure.
using CopyFile = std::function<void(const std::string& source, const std::string& target,
                                    platform::TargetFolder folder, platform::WriteBack writeBack,
                                    platform::UnchangedBy unchanged, std::chrono::milliseconds settle)>;

struct RunSettings {
    // How many files are copied at once, each on a worker thread of its own;
    // the workers share the files of a folder (fewer where the machine's
    // limits allow no more, see runCopyWorkers). Unset: runWorkers says.
    std::optional<unsigned> workers;
    CopyFile copy = platform::copyFile;
    // A backup that holds its source already is not written again. It is
    // found by its bytes, or, in a quick run, by its size and modification
    // time (platform::copyFile tells how): a run is quick when this is set
    // (--quick) or the program folder's settings ask for it
    // (loadProgramSettings).
    bool quick = false;
    // How long a source must have been left alone before it is copied
    // (platform::copyFile); the programs keep the host's interval.
    std::chrono::milliseconds settle = platform::kSettleInterval;
    // How long a stopped run waits for its flush: the program is ending,
    // and a share that no longer answers must not keep it alive for good.
    std::chrono::milliseconds longestStopFlush = std::chrono::seconds(30);
    // How many earlier versions of each backup are kept when a copy
    // replaces it (EarlierVersionKeeper); 0 keeps none, as a run always
    // did. Unset, the program folder's settings say (--keep-versions sets
    // it); where they cannot be read, no backup is replaced, for they may
    // have asked to keep them.
    std::optional<unsigned> keepVersions;
    // The folders whose subfolders stand for removable drives; tests give
    // folders of their own to stand for the host's.
    std::vector<std::string> mediaFolders = platform::removableMediaFolders();
    // Where the fixed mount points are named (platform::isUnmountedFixedDrive);
    // tests give their own.
    platform::FixedMounts fixedMounts = platform::fixedMounts();
    // How the log's lines are gathered before they are written (to the
    // journal, and in order to the log); a test gathers less, to count
    // what a kill leaves unwritten against what the gathering allows.
    OrderedLog::Gathering logGathering;
    // How long a stopped run waits for its copies under way to end before
    // it leaves them (see CopiesAbandoned).
    std::chrono::milliseconds abandonStuckCopiesAfter = kStuckWorkersWaitedFor;
};

// How many workers a run with `settings` has over `targetFolder`: those the
// settings ask for, else defaultWorkerCount for the target's file system
// (platform::isServedFileSystem). Never throws.
unsigned runWorkers(const RunSettings& settings, const std::string& targetFolder) noexcept;

// Runs one backup of `selection`, with the selection files, the settings
// and the log in `programFolder`: saves the selection, mirrors each source folder under the
// target, copies its drawings (every plain file when allFileTypes is set),
// logs one line per file, calls `flush` once with the target root after the
// last copy when anything was backed up, and returns the counts. On its way
// it removes the temporaries that killed runs left in the program folder and
// in each destination folder that was there before, never those of a run
// still going, so programs with other program folders may run over the same
// target at the same time.
// Several files are copied at once, yet the log, its lines and the counts
// are those of a run that copies one file after the other: one line per file
// in the order of the folder list and of each folder's listing, each line
// written once it and every line before it are known.
// Never throws for a file or folder that fails: each such failure is a log
// line and a not-backed-up count; a failed flush is a run failure, and so
// are settings that cannot be read, which then count as none. A target
// that platform::isAbsentDrive finds absent under one of the settings'
// mediaFolders, or platform::isUnmountedFixedDrive under a mount point of
// the settings' fixedMounts, is a run failure before the first folder, and
// the run copies nothing. What the observer throws (RunStopped, say) ends
// the run once the copies under way are done: no further file is begun,
// every line known by then is written to the log (a line for each copy
// made, a folder cut short by the stop included), and the copies made are
// flushed as at the end of a run, but waited for no longer than the
// settings' longestStopFlush (a flush still going then is left to end on
// its own thread). A RunStopped is then thrown again, with the flush's
// failure if any; anything else is rethrown as it is.
RunCounts runBackup(const Selection& selection, const std::string& programFolder, RunObserver& observer,
                    const FlushTarget& flush, const RunSettings& settings = {});

}  // namespace engine
