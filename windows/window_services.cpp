/*
 * Turns platform failures into critical message boxes. The two open functions catch the Failure
 * themselves, so their callers carry on and get no sign of it beyond the box.
 */
#include "windows/window_services.h"

#include "engine/backup_log.h"
#include "windows/controls/folder_list.h"

namespace windows {

void showFailure(MessageBoxes& messages, const platform::Failure& failure) {
    messages.show(failure.description(), MessageIcon::Critical, kProgramTitle);
}

void showDriveFailure(MessageBoxes& messages, const platform::Failure& failure) {
    // Only the device-unavailable number has its own text; for other failures the description is
    // dropped, unlike in showFailure.
    messages.show(failure.number() == platform::kDeviceUnavailable ? "Device Unavailable" : "System Error",
                  MessageIcon::Critical, "Ostrawn Backup");
}

void openStartFolder(FolderList& folders, const WindowServices& services) {
    try {
        folders.setPath(services.drives.startFolder);
    } catch (const platform::Failure& failure) {
        showFailure(services.messages, failure);
    }
}

void openLogFile(const WindowServices& services) {
    try {
        engine::viewLog(services.programFolder, services.starter);
    } catch (const platform::Failure& failure) {
        showFailure(services.messages, failure);
    }
}

}  // namespace windows
