#include "platform/removable_media.h"

#include <windows.h>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/win32_file.h"

// Every drive of Windows has a letter of its own, and a folder on a drive
// that is not there cannot be made on the system's disk instead. So no
// folder holds the removable drives, and a drive is absent when its own root
// answers that its device or medium is gone.

namespace platform {

std::vector<std::string> removableMediaFolders() { return {}; }

bool isAbsentDrive(const std::string& folder, const std::vector<std::string>&) {
    if (rootLength(PathStyle::Windows, folder) != 3 || attributesOf(folder) != INVALID_FILE_ATTRIBUTES) return false;
    const std::string root = folder.substr(0, 3);
    return attributesOf(root) == INVALID_FILE_ATTRIBUTES && meansDeviceUnavailable(lastErrorFailure(kListingFolder, root));
}

FixedMounts fixedMounts() { return {}; }

bool isUnmountedFixedDrive(const std::string&, const FixedMounts&) { return false; }

}  // namespace platform
