#include "unattended/unattended_run.h"

#include "engine/backup_log.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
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

// Nobody watches the progress text; failures go to the error stream as they
// happen, so a long run's log of trouble is seen without waiting for its end.
class ErrorStreamObserver final : public engine::RunObserver {
public:
    explicit ErrorStreamObserver(std::ostream& err) : err_(err) {}

    void showProgress(const std::string& /*text*/) override {}

    void reportRunFailure(const platform::Failure& failure) override {
        runFailed_ = true;
        printFailure(failure, err_);
    }

    void failureLogged(const std::string& line) override { err_ << line << std::endl; }

    bool runFailed() const { return runFailed_; }

private:
    std::ostream& err_;
    bool runFailed_ = false;
};

void printCounts(const engine::RunCounts& counts, std::ostream& out) {
    out << counts.processed << " Files Processed\n"
        << counts.backedUp << " Files Backed Up\n"
        << counts.notBackedUp << " Files NOT Backed Up" << std::endl;
}

}  // namespace

Host thisHost() {
    return {platform::programFolder, platform::flushFileSystem, platform::removableMediaFolders()};
}

int backUpSavedSelection(bool allFileTypes, const Host& host, std::ostream& out, std::ostream& err) {
    try {
        const std::string folder = host.programFolder();
        const std::optional<platform::FileLock> lock = engine::lockProgramFolder(folder);
        if (!lock) {
            err << kProgramName << "another run of the program holds its folder: " << engine::shownOnOneLine(folder)
                << std::endl;
            return kRunFailed;
        }
        // The window shows the default for a selection file it cannot read;
        // a run nobody watches must not back up something else instead.
        const engine::Selection selection{engine::loadTargetFolder(folder), engine::loadSourceFolders(folder),
                                          allFileTypes};
        ErrorStreamObserver observer(err);
        engine::RunSettings settings;
        settings.mediaFolders = host.mediaFolders;
        const engine::RunCounts counts = engine::runBackup(selection, folder, observer, host.flush, settings);
        printCounts(counts, out);
        if (observer.runFailed()) return kRunFailed;
        return counts.notBackedUp == 0 ? kAllBackedUp : kSomeNotBackedUp;
    } catch (const platform::Failure& failure) {
        printFailure(failure, err);
        return kRunFailed;
    }
}

}  // namespace unattended
