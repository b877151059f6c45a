#include "gui/run_session.h"

#include <iostream>
#include <system_error>
#include <utility>

#include "gui/controls/progress_field.h"
#include "engine/backup_log.h"
#include "gui/program_start.h"

namespace gui {

namespace {

constexpr platform::Operation kStartingRun{"start the backup run", "starting the backup run"};

// On the standard error, which a desktop session keeps in its journal.
void tellFlushFailure(const platform::Failure& failure) {
    std::cerr << "drawing-backup: the copies made may not all be on the drive yet: "
              << engine::shownOnOneLine(failure.message()) << std::endl;
}

}  // namespace

RunSession::RunSession(engine::Selection selection, const WindowServices& services, ProgressField& progress,
                       Finished finished, std::function<int()> stopSignal)
    : messages_(services.messages),
      progress_(progress),
      finished_(std::move(finished)),
      stopSignal_(std::move(stopSignal)) {
    std::optional<platform::FileLock> held = claimProgramFolder(services.programFolder, messages_);
    if (!held) return;
    inputDrop_.emplace();
    try {
        worker_ = std::thread([this, held = std::move(held), selection = std::move(selection),
                               programFolder = services.programFolder, flush = services.flushTarget,
                               settings = services.runSettings]() mutable {
            std::optional<engine::RunCounts> counts;
            std::optional<platform::Failure> ended;
            try {
                counts = engine::runBackup(selection, programFolder, *this, flush, settings);
            } catch (const engine::CopiesAbandoned& abandoned) {
                // The program is ending with them; its status says so.
                std::cerr << "drawing-backup: " << engine::abandonedCopiesText(abandoned.copies()) << std::endl;
            } catch (const engine::RunStopped& stopped) {
                // The program is ending, with no window to tell it in; the
                // run's lines are in the log.
                if (stopped.flushFailure()) tellFlushFailure(*stopped.flushFailure());
            } catch (...) {
                // Told in the window, which is then as before the click.
                ended = engine::failureEndingRun();
            }
            // Free for the next run, of this window or another, before the
            // summary offers one.
            held.reset();
            std::lock_guard lock(mutex_);
            if (closing_ || (!counts && !ended)) return;
            counts_ = counts;
            endingFailure_ = ended;
            callWindow();
        });
        going_ = true;
    } catch (const std::system_error& error) {
        // The process or the user may start no more threads. The run is not
        // done on the window's thread, which must keep answering the window
        // system: the user is told, and the window is as before the click.
        inputDrop_.reset();
        showFailure(messages_, platform::Failure(kStartingRun, error.code().value(), error.code().message(), ""));
    }
}

RunSession::~RunSession() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    failureClosed_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void RunSession::showProgress(const std::string& text) {
    if (stopSignal_() != 0) throw engine::RunStopped();
    std::lock_guard lock(mutex_);
    if (closing_) return;
    latestProgress_ = text;
    callWindow();
}

void RunSession::stopPoint() {
    if (stopSignal_() != 0) throw engine::RunStopped();
}

void RunSession::reportRunFailure(const platform::Failure& failure) {
    std::unique_lock lock(mutex_);
    if (closing_) return;
    failure_ = failure;
    failureOpen_ = true;
    callWindow();
    failureClosed_.wait(lock, [this] { return !failureOpen_ || closing_; });
}

void RunSession::callWindow() {
    if (windowCalled_) return;
    windowCalled_ = true;
    QMetaObject::invokeMethod(this, &RunSession::takeWorkersNews, Qt::QueuedConnection);
}

void RunSession::takeWorkersNews() {
    std::unique_lock lock(mutex_);
    windowCalled_ = false;
    // In the order the worker made them: it waits while a failure is open,
    // and the counts are its last word.
    const std::optional<std::string> text = std::exchange(latestProgress_, std::nullopt);
    const std::optional<platform::Failure> failure = std::exchange(failure_, std::nullopt);
    const std::optional<engine::RunCounts> counts = std::exchange(counts_, std::nullopt);
    const std::optional<platform::Failure> ending = std::exchange(endingFailure_, std::nullopt);
    lock.unlock();
    if (text) progress_.showProgress(QString::fromStdString(*text));
    if (failure) showRunFailure(*failure);
    if (counts) finish(*counts);
    if (ending) endWithoutSummary(*ending);
}

void RunSession::endWithoutSummary(const platform::Failure& failure) {
    worker_.join();
    inputDrop_->serveQueued();
    inputDrop_.reset();
    going_ = false;
    showFailure(messages_, failure);
}

void RunSession::showRunFailure(const platform::Failure& failure) {
    // The user must be able to close the message in the middle of the run,
    // and nothing given before it may reach it.
    inputDrop_->serveQueued();
    inputDrop_.reset();
    // An absent target drive is told as the browser tells a drive that failed.
    if (platform::meansDeviceUnavailable(failure)) {
        showDriveFailure(messages_, failure);
    } else {
        showFailure(messages_, failure);
    }
    inputDrop_.emplace();
    {
        std::lock_guard lock(mutex_);
        failureOpen_ = false;
    }
    failureClosed_.notify_one();
}

void RunSession::finish(const engine::RunCounts& counts) {
    worker_.join();
    // The summary comes up while the drop stands, so that input given as it
    // opens reaches neither it nor the window it replaces. Input given in the
    // run's last moment may still be waiting, posted or held for the window
    // system: all of it is served now, however long what is queued before it
    // takes, so none of it is taken once the drop has gone.
    finished_(counts);
    inputDrop_->serveQueued();
    inputDrop_.reset();
    going_ = false;
}

}  // namespace gui
