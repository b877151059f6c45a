#include "unattended/unattended_run.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>

#include "engine/backup_log.h"
#include "engine/earlier_versions.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/process_setup.h"
#include "platform/program_folder.h"
#include "platform/removable_media.h"

namespace unattended {

namespace {

constexpr const char* kProgramName = "drawing-backup: ";

// The streams are written without checking: a reader that has gone (a pipe
// into `head -1`) or a stream that is closed must not end or fail the run,
// whose outcome is its log and its exit status. A failed write leaves the
// stream failed, and what follows is dropped with it.

// "drawing-backup: " and what the window's message box would say, the paths
// in it shown as the log shows them, so that none can forge a line.
void printFailure(const platform::Failure& failure, std::ostream& err) {
    err << kProgramName << engine::shownOnOneLine(failure.message()) << std::endl;
}

// Failures go to the error stream as they happen, so a long run's log of
// trouble is seen without waiting for its end. On a terminal the progress
// of each file is shown on one line of its own, rewritten in place; a
// failure line clears it first, and the next file draws it again. Progress
// comes from the workers, failure lines from the run's own thread: the
// stream is written under one lock.
class ErrorStreamObserver final : public engine::RunObserver {
public:
    ErrorStreamObserver(std::ostream& err, const Host& host) : err_(err), host_(host) {}

    // Where the run stops when a signal has asked it to: before the file,
    // which then is not begun.
    void showProgress(const std::string& text) override {
        if (host_.stopSignal() != 0) throw engine::RunStopped();
        const std::uint64_t begun = filesBegun_.fetch_add(1);
        if (!host_.progressOnTerminal) return;
        const std::lock_guard lock(streamMutex_);
        err_ << "\r\x1b[K" << fittedToOneRow(std::to_string(begun) + " files done; " + engine::shownOnOneLine(text))
             << std::flush;
        progressShown_ = true;
    }

    void stopPoint() override {
        if (host_.stopSignal() != 0) throw engine::RunStopped();
    }

    void reportRunFailure(const platform::Failure& failure) override {
        runFailed_ = true;
        const std::lock_guard lock(streamMutex_);
        clearProgress();
        printFailure(failure, err_);
    }

    void failureLogged(const std::string& line) override {
        const std::lock_guard lock(streamMutex_);
        clearProgress();
        err_ << line << std::endl;
    }

    // Once the run has ended: the terminal's line is left empty.
    void endProgress() {
        const std::lock_guard lock(streamMutex_);
        clearProgress();
    }

    bool runFailed() const { return runFailed_; }

    // The files the run has processed: each one shown, and not stopped at,
    // has been copied or failed, and has its line in the log.
    std::uint64_t filesProcessed() const { return filesBegun_.load(); }

private:
    void clearProgress() {
        if (!progressShown_) return;
        err_ << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }

    // A line longer than the terminal is wide would wrap, and the carriage
    // return would then rewrite its last row alone. Cut, with an ellipsis,
    // at a character's start.
    static std::string fittedToOneRow(std::string line) {
        if (line.size() <= kProgressColumns) return line;
        std::size_t cut = kProgressColumns - 3;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
        return line + "...";
    }

    // The narrowest a terminal usually is, less one column: a line that
    // fills the last column moves some terminals on to the next row.
    static constexpr std::size_t kProgressColumns = 79;

    std::ostream& err_;
    const Host& host_;
    std::mutex streamMutex_;
    std::atomic<std::uint64_t> filesBegun_{0};
    bool progressShown_ = false;  // under streamMutex_
    bool runFailed_ = false;      // the run's own thread alone
};

void printCounts(const engine::RunCounts& counts, std::ostream& out) {
    out << counts.processed << " Files Processed\n"
        << counts.backedUp << " Files Backed Up\n"
        << counts.notBackedUp << " Files NOT Backed Up" << std::endl;
}

// The saved selection, or nullopt when no source folder is saved: a run
// over none would copy nothing and save a selection made of defaults (the
// target "/tmp"), as if that were the user's. A missing folder-list file
// is not made here; one that cannot be read is a failure.
std::optional<engine::Selection> savedSelection(const std::string& folder, bool allFileTypes) {
    if (!platform::pathExists(platform::programFile(folder, engine::kFolderListFile))) return std::nullopt;
    std::vector<std::string> sources = engine::loadSourceFolders(folder);
    if (sources.empty()) return std::nullopt;
    return engine::Selection{engine::loadTargetFolder(folder), std::move(sources), allFileTypes};
}

void printNothingToBackUp(std::ostream& err) {
    const char* window = platform::hostStyle() == platform::PathStyle::Windows
                             ? "Brisquel Drawing Backup in the Start menu, or drawing-backup.exe"
                             : "drawing-backup";
    err << kProgramName << "nothing to back up: no source folder has been saved. Open the window (" << window
        << "), add the folders to back up, choose the target and click Start Backup once; --backup then backs up "
           "that selection."
        << std::endl;
}

// The source folders that are not there: renamed, or on a share or drive
// that is not mounted. An entry without a root, or one that cannot be
// saved, fails as a folder of the run, with its own line.
std::vector<std::string> missingSourceFolders(const std::vector<std::string>& sources) {
    std::vector<std::string> missing;
    for (const std::string& entry : sources) {
        if (engine::holdsLineBreak(entry) || platform::rootLength(platform::hostStyle(), entry) == 0) continue;
        if (!platform::pathExists(entry)) missing.push_back(entry);
    }
    return missing;
}

std::string signalName(int signal) {
    if (signal == SIGTERM) return "SIGTERM";
    // Windows' requests to stop a console program, as platform::stopSignal
    // tells them.
    if (signal == SIGINT && platform::hostStyle() == platform::PathStyle::Windows) {
        return "Ctrl+C or Ctrl+Break";
    }
    if (signal == SIGINT) return "SIGINT";
    return "signal " + std::to_string(signal);
}

void printStopped(int signal, std::uint64_t processed, const std::optional<platform::Failure>& flushFailure,
                  std::ostream& err) {
    err << kProgramName << "stopped by " << signalName(signal) << " after " << processed
        << " files processed, each backed up whole or not at all and logged; the rest of the selection was "
           "not backed up."
        << std::endl;
    if (!flushFailure) return;
    err << kProgramName << "the copies made may not all be on the drive yet: "
        << engine::shownOnOneLine(flushFailure->message()) << std::endl;
}

}  // namespace

Host thisHost() {
    return {platform::programFolder, platform::flushFileSystem, platform::removableMediaFolders(),
            platform::stopSignal, platform::standardErrorIsTerminal(), platform::copyFile, engine::kStuckWorkersWaitedFor};
}

int backUpSavedSelection(bool allFileTypes, const Host& host, std::ostream& out, std::ostream& err, bool quick,
                         std::optional<unsigned> keepVersions) {
    try {
        const std::string folder = host.programFolder();
        // Told before the lock is taken, so that a run with nothing to back up
        // leaves no file behind, not even the lock file.
        if (!savedSelection(folder, allFileTypes)) {
            printNothingToBackUp(err);
            return kRunFailed;
        }
        const std::optional<platform::FileLock> lock = engine::lockProgramFolder(folder);
        if (!lock) {
            err << kProgramName << "another backup run is going in the program folder "
                << engine::shownOnOneLine(folder) << "; this one backs up nothing" << std::endl;
            return kRunFailed;
        }
        // The window shows the default for a selection file it cannot read;
        // a run nobody watches must not back up something else instead. Read
        // again under the lock: a window's run may have saved another since.
        const std::optional<engine::Selection> selection = savedSelection(folder, allFileTypes);
        if (!selection) {
            printNothingToBackUp(err);
            return kRunFailed;
        }
        const std::vector<std::string> missing = missingSourceFolders(selection->sourceFolders);
        for (const std::string& entry : missing) {
            err << kProgramName << "the source folder " << engine::shownOnOneLine(entry)
                << " does not exist (renamed, or on a drive or share that is not mounted)" << std::endl;
        }
        ErrorStreamObserver observer(err, host);
        engine::RunSettings settings;
        settings.mediaFolders = host.mediaFolders;
        settings.quick = quick;
        settings.copy = host.copy;
        settings.abandonStuckCopiesAfter = host.abandonStuckCopiesAfter;
        settings.keepVersions = keepVersions;
        engine::RunCounts counts;
        try {
            counts = engine::runBackup(*selection, folder, observer, host.flush, settings);
        } catch (const engine::CopiesAbandoned& abandoned) {
            observer.endProgress();
            printStopped(host.stopSignal(), observer.filesProcessed() - abandoned.copies(), std::nullopt, err);
            err << kProgramName << engine::abandonedCopiesText(abandoned.copies()) << std::endl;
            return kCopiesAbandoned;
        } catch (const engine::RunStopped& stopped) {
            observer.endProgress();
            printStopped(host.stopSignal(), observer.filesProcessed(), stopped.flushFailure(), err);
            return kStoppedBySignal + host.stopSignal();
        }
        observer.endProgress();
        printCounts(counts, out);
        if (observer.runFailed()) return kRunFailed;
        return counts.notBackedUp == 0 && missing.empty() ? kAllBackedUp : kSomeNotBackedUp;
    } catch (...) {
        // Never ends the program unsaid: a fault nobody foresaw is told as
        // a failure of the run.
        printFailure(engine::failureEndingRun(), err);
        return kRunFailed;
    }
}

int listEarlierVersions(const std::string& sourcePath, const Host& host, std::ostream& out, std::ostream& err) {
    try {
        const std::string target = engine::loadTargetFolder(host.programFolder());
        for (const std::string& version : engine::earlierVersionsOfSource(platform::hostStyle(), target, sourcePath)) {
            out << engine::shownOnOneLine(version) << '\n';
        }
        out << std::flush;
        return kAllBackedUp;
    } catch (...) {
        printFailure(engine::failureEndingRun(), err);
        return kRunFailed;
    }
}

}  // namespace unattended
