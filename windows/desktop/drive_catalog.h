#pragma once

#include "windows/controls/drive_catalog.h"

namespace windows {

// The host's drives: "/" first, then the mount points of storage devices
// (valid, ready, backed by a device node, and a folder), with the process's
// current folder as the start folder, or "/" when that folder is gone.
DriveCatalog desktopDriveCatalog();

}  // namespace windows
