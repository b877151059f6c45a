/*
 * Lists the host's drives and works out which of them holds a path. hostDriveCatalog picks the
 * Windows or the POSIX listing, and the catalog's methods then work on those roots alone. Index 0
 * doubles as the answer for a path under no root.
 */
#include "windows/controls/drive_catalog.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/host.h"

namespace windows {

namespace {

// Comparing with the separator attached keeps sibling names apart: for root "/mnt/a" the prefix is
// "/mnt/a/", which "/mnt/a/x" matches and "/mnt/ab" does not. The first test admits the root
// itself, written without the separator.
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
        // With roots "/" and "/mnt", the path "/mnt/x" matches both and the longer one wins,
        // whatever their order. Between equal lengths the first stays.
        if (roots[i].size() > bestLength && liesUnder(style, path, roots[i])) {
            best = i;
            bestLength = roots[i].size();
        }
    }
    return best;
}

std::string DriveCatalog::currentFolderOf(platform::PathStyle style, std::size_t drive) const {
    // A start folder under no root counts as on drive 0. An index past the end throws
    // std::out_of_range.
    return drive == driveHolding(style, startFolder) ? startFolder : roots.at(drive);
}

namespace {

void addOnce(std::vector<std::string>& roots, const std::string& root) {
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
}

// "/" first, then the mount points of storage devices in name order.
std::vector<std::string> posixDrives() {
    std::vector<std::string> roots{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (isStorageDrive(volume)) addOnce(roots, volume.rootPath().toStdString());
    }
    // Sorting starts at the second entry so that "/" keeps index 0.
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

// Every drive letter the system reports, as "C:\", in letter order.
std::vector<std::string> windowsDrives() {
    std::vector<std::string> roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Upper case comes before addOnce, which compares exactly, so "c:\" and "C:\" become one
        // entry.
        const std::string root = QDir::toNativeSeparators(volume.rootPath()).toUpper().toStdString();
        if (root.size() == 3 && platform::rootLength(platform::PathStyle::Windows, root) == 3) addOnce(roots, root);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

}  // namespace

DriveCatalog hostDriveCatalog() {
    const bool windows = platform::hostStyle() == platform::PathStyle::Windows;
    return {windows ? windowsDrives() : posixDrives(), platform::currentFolder()};
}

}  // namespace windows
