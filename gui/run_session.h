#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/backup_run.h"
#include "engine/selection.h"
#include "platform/process_setup.h"
#include "gui/user_input_drop.h"
#include "gui/window_services.h"

namespace gui {

class ProgressField;

// One backup run started from the main window. The run's file work, its
// closing flush included, happens on a worker thread, so the window's thread
// keeps serving its event loop (paints, the window system's questions) from
// the start to the end; what the run reports reaches it as queued events.
// From the start until `finished` has been called and all that was queued
// by then has been served, every user input event of the application is
// dropped, never replayed, but while a failure message is up.
class RunSession : public QObject, private engine::RunObserver {
public:
    using Finished = std::function<void(const engine::RunCounts& counts)>;

    // Starts the run of `selection` with the selection files, the log and the
    // flush of `services`, and returns at once. Each progress text goes into
    // `progress`; when texts come faster than the window takes them, the
    // latest is shown and the ones in between are passed over. A failure of
    // the run itself is shown through `services.messages` on the window's
    // thread, with user input taken while the box is up (what was given
    // before it is dropped); the run waits until it is closed, then goes on.
    // Once the run has ended, `finished` is called with the counts, on the
    // window's thread, input still dropped; when every event queued by then,
    // and what those queue in turn, has been served (input dropped), input
    // is taken again.
    // The run holds the program folder's lock (claimProgramFolder) from
    // before its first step until its file work has ended, just before the
    // counts are handed on. When another run holds it, or no thread can be
    // had for the run, the user is told so through `services.messages`
    // ("Cannot start the backup run: Resource temporarily unavailable")
    // before this returns, nothing is run, and `finished` is never called.
    // A run that anything else ends (a fault nobody foresaw) is told in a
    // box, and `finished` is not called: the window is as before the click.
    // Once `stopSignal` tells of a signal (the desktop's logout ends the
    // program) the run stops at its next file, every line known written to
    // the log, and `finished` is never called: the program is ending. It is
    // heard within 100 ms even while every copy under way is stuck in a
    // call that does not return (a share that no longer answers); copies
    // not ended within the settings' abandonStuckCopiesAfter are left in
    // their calls, which standard error tells (engine::CopiesAbandoned,
    // engine::workersLeftBehind).
    // `progress` and `services` must outlive the session.
    RunSession(engine::Selection selection, const WindowServices& services, ProgressField& progress,
               Finished finished, std::function<int()> stopSignal = platform::stopSignal);

    // Tells the window nothing more and returns once the worker has ended:
    // a run still going is left to finish its file work (a failure message
    // still to be shown is passed over), so no backup is left half done.
    ~RunSession() override;

    // From a start that made the run's worker until `finished` has been
    // called and input is taken again, or the run's unforeseen end has been
    // told: while it goes, the window starts no other run.
    bool going() const { return going_; }

    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

private:
    // engine::RunObserver, called on the worker.
    void showProgress(const std::string& text) override;
    void reportRunFailure(const platform::Failure& failure) override;
    void stopPoint() override;

    // Asks the window's thread to take what the worker has left for it,
    // unless it has been asked already. Called with mutex_ held.
    void callWindow();

    // On the window's thread.
    void takeWorkersNews();
    void showRunFailure(const platform::Failure& failure);
    void finish(const engine::RunCounts& counts);
    // A run that something unforeseen ended: told, no summary, the window
    // as before the click.
    void endWithoutSummary(const platform::Failure& failure);

    MessageBoxes& messages_;
    ProgressField& progress_;
    Finished finished_;
    const std::function<int()> stopSignal_;
    std::optional<UserInputDrop> inputDrop_;
    bool going_ = false;  // on the window's thread

    // What the worker leaves for the window's thread, guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable failureClosed_;
    std::optional<std::string> latestProgress_;
    std::optional<platform::Failure> failure_;
    bool failureOpen_ = false;  // reported and not yet closed: the worker waits
    std::optional<engine::RunCounts> counts_;
    std::optional<platform::Failure> endingFailure_;
    bool windowCalled_ = false;
    bool closing_ = false;

    // Last, so that it starts once everything above is in place.
    std::thread worker_;
};

}  // namespace gui
