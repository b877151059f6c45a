#include "windows/desktop/drive_catalog.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/failure.h"
#include "platform/program_folder.h"

namespace windows {

namespace {

// Pseudo file systems (proc, sysfs, tmpfs, cgroup, overlay, ...) have no
// device node; a bind-mounted single file is no drive either.
bool isStorageDrive(const QStorageInfo& volume) {
    return volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/") &&
           QFileInfo(volume.rootPath()).isDir();
}

constexpr const char* kRoot = "/";

// The process's current folder, or the root when the folder has been deleted
// and so has no name: the lists start there, and nothing else depends on it.
std::string startFolder() {
    try {
        return platform::currentFolder();
    } catch (const platform::Failure&) {
        return kRoot;
    }
}

}  // namespace

DriveCatalog desktopDriveCatalog() {
    DriveCatalog catalog{{kRoot}, startFolder()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const std::string root = volume.rootPath().toStdString();
        if (isStorageDrive(volume) &&
            std::find(catalog.roots.begin(), catalog.roots.end(), root) == catalog.roots.end()) {
            catalog.roots.push_back(root);
        }
    }
    std::sort(catalog.roots.begin() + 1, catalog.roots.end());
    return catalog;
}

}  // namespace windows
