#pragma once

#include <chrono>
#include <string>

#include "engine/backup_run.h"
#include "engine/selection.h"
#include "platform/file_ops.h"

namespace bench {

// What one measured run is asked to do, from the command line
// "[--no-flush] [--late-write-back] [--workers N] [--quick] [--keep-versions N] <program folder>
// <target folder> <source folder>..."; --no-flush leaves out the run's closing flush and the
// early write back of each copy, which begins the flush's work sooner, so
// that the copying alone is timed; --late-write-back keeps the flush but
// leaves every copy's write back to it, even where the run would start it
// early; --workers sets how many files the run copies at once; --quick
// makes it a quick run (engine::RunSettings::quick); --keep-versions keeps
// that many earlier versions of each replaced backup.
struct RunRequest {
    std::string programFolder;
    engine::Selection selection;
    engine::FlushTarget flush = platform::flushFileSystem;
    engine::RunSettings settings;
};

// Reads the request; returns false (after a usage line on stderr) when the
// command line does not hold one.
bool parseRequest(int argc, char** argv, RunRequest& request);

// The clock every measured run is timed with: monotonic, unaffected by
// changes to the wall clock.
using Clock = std::chrono::steady_clock;

// Prints one line "seconds=… peak_rss_kib=… ru_maxrss_kib=… processed=…
// backed_up=… not_backed_up=… workers=…" on stdout (`workers`: how many the
// run was given): the peak resident memory of this
// program so far, then getrusage's figure, which includes the peak of
// whatever process this one was started from. Returns the exit status for the run: 0 only when every
// file was backed up and no failure of the run itself was seen.
int reportRun(Clock::duration elapsed, const engine::RunCounts& counts, bool runFailed, unsigned workers);

}  // namespace bench
