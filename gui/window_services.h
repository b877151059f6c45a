#pragma once

#include <string>

#include "engine/backup_run.h"
#include "platform/failure.h"
#include "platform/program_starter.h"
#include "platform/path_rules.h"
#include "gui/controls/drive_catalog.h"
#include "gui/controls/subfolders.h"

namespace gui {

enum class MessageIcon { Information, Critical };

// A message box with one OK button. show() returns once the user has closed
// it, also while no window of the program is visible.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const std::string& text, MessageIcon icon, const std::string& title) = 0;
};

// Ends the program at once: no further window is shown.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void end() = 0;
};

// Everything the windows take from outside themselves, so that each can be
// replaced when the windows are exercised without a real desktop. The
// desktop's own are in gui/desktop/.
struct WindowServices {
    platform::PathStyle style;
    std::string programFolder;
    DriveCatalog drives;
    SubfolderLister listSubfolders;
    platform::ProgramStarter& starter;
    MessageBoxes& messages;
    ProgramEnd& end;
    // The end of a run: the host's flush of the target's file system.
    engine::FlushTarget flushTarget;
    // How a run copies: the engine's defaults for the program; a benchmark
    // gives its own, to time the copying alone as it times the engine's.
    engine::RunSettings runSettings;
};

// The title of the main window, also used for the program's own failure messages.
inline constexpr const char* kProgramTitle = "Brisquel Drawing Backup";

// A failure no handler can mend, in a critical message box: what could not be
// done, to which path, and the host's description (Failure::message).
void showFailure(MessageBoxes& messages, const platform::Failure& failure);

// A drive that failed: "Device Unavailable" when its device or medium is
// gone (platform::meansDeviceUnavailable), "System Error" otherwise, titled
// "Ostrawn Backup".
void showDriveFailure(MessageBoxes& messages, const platform::Failure& failure);

class FolderList;

// Opens the start folder of the drive catalog in a folder list, on the drive
// that holds it. When that folder cannot be listed (deleted since the start)
// the list opens at the root of that drive instead, with no message; only a
// failure of the root is shown, and leaves the list empty.
void openStartFolder(FolderList& folders, const WindowServices& services);

// Opens the backup log in the text editor; a failure to start it is shown.
// Before the first run there is no log to open: an information box says
// "No backup has been logged yet." instead.
void openLogFile(const WindowServices& services);

}  // namespace gui
