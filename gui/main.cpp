#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/process_setup.h"
#include "engine/copy_workers.h"
#include "entry/command_line.h"
#include "gui/desktop/desktop_services.h"
#include "gui/desktop/message_boxes.h"
#include "gui/desktop/program_end.h"
#include "gui/desktop/watched_program_starter.h"
#include "gui/form1.h"
#include "gui/program_start.h"
#include "unattended/unattended_run.h"

namespace {

// Without a display Qt would abort with a message about platform plugins.
bool displayAvailable() {
#if defined(__unix__) && !defined(__APPLE__)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

// How often the window's thread looks for a request to end: often enough
// for a logout, which waits a few seconds before it kills.
constexpr int kStopWatchMs = 100;

}  // namespace

int main(int argc, char* argv[]) {
    platform::prepareProcess();
    // A request of the command line started from a console is answered there;
    // a prompt waits for the console program alone, which a backup says.
    const entry::Request request = entry::parseCommandLine(entry::argumentsOf(argc, argv)).request;
    if (request != entry::Request::OpenWindow && platform::useStartingConsole() && request == entry::Request::Backup) {
        std::fputs(entry::windowProgramInConsoleNote(), stderr);
    }
    // --backup and the like run before anything of Qt, so they need no display.
    if (const std::optional<int> status = entry::runCommandLine(argc, argv)) return *status;
    if (!displayAvailable()) {
        std::fputs("drawing-backup: no display was found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "To run it under a virtual display, start it as:\n"
                   "    xvfb-run -a build/drawing-backup\n",
                   stderr);
        return 1;
    }
    platform::catchStopSignals();
    QApplication application(argc, argv);
    // Only the end service ends the program: hiding the last window, or closing
    // a message box while no window is shown, must not.
    QApplication::setQuitOnLastWindowClosed(false);
    gui::nameProgramForDesktop();

    gui::DesktopMessageBoxes messages;
    gui::QuitApplication end;
    gui::WatchedProgramStarter openers(messages);
    try {
        const std::string programFolder = platform::programFolder();
        // A logout or a kill asks the program to end: a run under way stops
        // at its next file with its lines logged (RunSession), then the
        // program ends as by Cancel.
        QTimer stopWatch;
        QObject::connect(&stopWatch, &QTimer::timeout, [&end] {
            if (platform::stopSignal() != 0) end.end();
        });
        stopWatch.start(kStopWatchMs);
        int status = 0;
        {
            gui::Form1 form1(gui::desktopServices(programFolder, messages, end, platform::flushFileSystem, openers));
            form1.show();
            status = application.exec();
            // A run still going ends here, with the window that holds it.
        }
        // Copies stuck in their calls, which the run has told on standard
        // error: the status says so, as --backup's does.
        return engine::workersLeftBehind() > 0 ? unattended::kCopiesAbandoned : status;
    } catch (const platform::Failure& failure) {
        // Without its program folder the program has nowhere to keep its files.
        gui::showFailure(messages, failure);
        return 1;
    }
}
