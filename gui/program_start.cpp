/*
 * Turns both ways of failing to claim the program folder into a message box and an empty result,
 * so that the caller needs a single test, and gives the application its desktop names.
 */
#include "gui/program_start.h"

#include <QGuiApplication>

#include "engine/program_folder_lock.h"

namespace gui {

std::optional<platform::FileLock> claimProgramFolder(const std::string& programFolder, MessageBoxes& messages) {
    try {
        std::optional<platform::FileLock> lock = engine::lockProgramFolder(programFolder);
        if (!lock) {
            messages.show("Another backup run is going with the program folder " + programFolder +
                              ". Start Backup again once it has ended.",
                          MessageIcon::Critical, kProgramTitle);
        }
        // Still empty after the message above; RunSession then returns before it starts a worker.
        return lock;
    } catch (const platform::Failure& failure) {
        showFailure(messages, failure);
        return std::nullopt;
    }
}

void nameProgramForDesktop() {
    QGuiApplication::setApplicationName(kWindowClass);
    QGuiApplication::setDesktopFileName(kDesktopEntry);
}

}  // namespace gui
