#pragma once

#include <QObject>

#include "platform/program_starter.h"
#include "gui/window_services.h"

namespace gui {

// Starts the desktop's openers (the log's viewer, the web page's opener) and
// keeps watching each until it ends: one that ends with a failure status, or
// by a signal, has failed to open what it was given, and a critical message
// box says so, with the last line the opener wrote to its standard error
// ("Cannot open <what it was given>: <that line>"). start() returns once the
// program runs and throws Failure when it cannot be started at all. An
// opener still running when the starter goes is left to run.
class WatchedProgramStarter : public QObject, public platform::ProgramStarter {
public:
    explicit WatchedProgramStarter(MessageBoxes& messages);
    ~WatchedProgramStarter() override;

    void start(const std::vector<std::string>& arguments) override;

private:
    MessageBoxes& messages_;
};

}  // namespace gui
