#pragma once

#include "gui/controls/drive_catalog.h"

namespace gui {

// The host's drives, with the process's current folder as the start folder,
// or the first drive's root when that folder is gone. On Windows the drive
// letters, as "C:\" (the system always has one); on POSIX "/" first, then
// the mount points of storage devices (valid, ready, backed by a device
// node, and a folder). The lists ask the host again for its drives each time
// they are opened.
DriveCatalog desktopDriveCatalog();

}  // namespace gui
