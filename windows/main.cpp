#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/process_setup.h"
#include "unattended/command_line.h"
#include "windows/desktop/desktop_services.h"
#include "windows/desktop/message_boxes.h"
#include "windows/desktop/program_end.h"
#include "windows/form1.h"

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
    // --backup and the like run before anything of Qt, so they need no display.
    if (const std::optional<int> status = unattended::runCommandLine(argc, argv)) return *status;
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

    windows::DesktopMessageBoxes messages;
    windows::QuitApplication end;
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
        windows::Form1 form1(windows::desktopServices(programFolder, messages, end, platform::flushFileSystem));
        form1.show();
        return application.exec();
    } catch (const platform::Failure& failure) {
        // Without its program folder the program has nowhere to keep its files.
        windows::showFailure(messages, failure);
        return 1;
    }
}
