#include "gui/window_services.h"

#include "engine/backup_log.h"
#include "platform/file_ops.h"
#include "gui/controls/folder_list.h"

namespace gui {

void showFailure(MessageBoxes& messages, const platform::Failure& failure) {
    messages.show(failure.message(), MessageIcon::Critical, kProgramTitle);
}

void showDriveFailure(MessageBoxes& messages, const platform::Failure& failure) {
    // The run time's failure 68 is told by what the host's number means, never
    // by the number itself: a host's own 68 is another failure altogether.
    messages.show(platform::meansDeviceUnavailable(failure) ? "Device Unavailable" : "System Error",
                  MessageIcon::Critical, "Ostrawn Backup");
}

void openStartFolder(FolderList& folders, const WindowServices& services) {
    const DriveCatalog& drives = services.drives;
    const std::string& drive = drives.roots.at(drives.driveHolding(services.style, drives.startFolder));
    try {
        folders.setPath(drive, drives.startFolder);
        return;
    } catch (const platform::Failure&) {
        // The start folder is only where browsing begins. Gone since the
        // start, or never listable, it gives way to its drive's root; the
        // user has lost nothing and is told only if the root fails as well.
    }
    try {
        folders.setPath(drive, drive);
    } catch (const platform::Failure& failure) {
        showFailure(services.messages, failure);
    }
}

void openLogFile(const WindowServices& services) {
    try {
        // An editor given a missing file shows nothing, or opens a new file
        // under another name, or complains where nobody looks.
        if (!platform::pathExists(engine::logPath(services.programFolder))) {
            services.messages.show("No backup has been logged yet.", MessageIcon::Information, kProgramTitle);
            return;
        }
        engine::viewLog(services.programFolder, services.starter);
    } catch (const platform::Failure& failure) {
        showFailure(services.messages, failure);
    }
}

}  // namespace gui
