#include "gui/desktop/drive_catalog.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"

namespace gui {

namespace {

// Pseudo file systems (proc, sysfs, tmpfs, cgroup, overlay, ...) have no
// device node; a bind-mounted single file is no drive either.
bool isStorageDrive(const QStorageInfo& volume) {
    return volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/") &&
           QFileInfo(volume.rootPath()).isDir();
}

void addOnce(std::vector<std::string>& roots, const std::string& root) {
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
}

// "/" first, then the mount points of storage devices in name order.
std::vector<std::string> posixDrives() {
    std::vector<std::string> roots{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (isStorageDrive(volume)) addOnce(roots, volume.rootPath().toStdString());
    }
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

// Every drive letter the system reports, as "C:\", in letter order.
std::vector<std::string> windowsDrives() {
    std::vector<std::string> roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const std::string root = QDir::toNativeSeparators(volume.rootPath()).toUpper().toStdString();
        if (root.size() == 3 && platform::rootLength(platform::PathStyle::Windows, root) == 3) addOnce(roots, root);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

// The process's current folder, or the first drive's root when the folder
// has been deleted and so has no name: the lists start there, and nothing
// else depends on it.
std::string startFolder(const std::vector<std::string>& roots) {
    try {
        return platform::currentFolder();
    } catch (const platform::Failure&) {
        return roots.front();
    }
}

std::vector<std::string> hostDrives() {
    return platform::hostStyle() == platform::PathStyle::Windows ? windowsDrives() : posixDrives();
}

}  // namespace

DriveCatalog desktopDriveCatalog() {
    std::vector<std::string> roots = hostDrives();
    std::string start = startFolder(roots);
    return {std::move(roots), std::move(start), hostDrives};
}

}  // namespace gui
