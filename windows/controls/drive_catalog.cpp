#include "windows/controls/drive_catalog.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/host.h"

namespace windows {

namespace {

bool liesUnder(platform::PathStyle style, const std::string& path, const std::string& root) {
    const std::string folder = platform::withTrailingSeparator(style, root);
    return platform::samePath(style, path, root) ||
           (path.size() >= folder.size() &&
            platform::samePath(style, std::string_view(path).substr(0, folder.size()), folder));
}

// Pseudo file systems (proc, sysfs, tmpfs, cgroup, overlay, ...) have no
// device node; a bind-mounted single file is no drive either.
bool isStorageDrive(const QStorageInfo& volume) {
    return volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/") &&
           QFileInfo(volume.rootPath()).isDir();
}

}  // namespace

std::size_t DriveCatalog::driveHolding(platform::PathStyle style, const std::string& path) const {
    std::size_t best = 0;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (roots[i].size() > bestLength && liesUnder(style, path, roots[i])) {
            best = i;
            bestLength = roots[i].size();
        }
    }
    return best;
}

std::string DriveCatalog::currentFolderOf(platform::PathStyle style, std::size_t drive) const {
    return drive == driveHolding(style, startFolder) ? startFolder : roots.at(drive);
}

DriveCatalog hostDriveCatalog() {
    DriveCatalog catalog{{"/"}, platform::currentFolder()};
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
