/*
 * Matches a path to the drive whose root is its longest prefix, and picks the folder that drive
 * opens at.
 */
#include "gui/controls/drive_catalog.h"

namespace gui {

namespace {

// The separator added to the root keeps "/mnt" from claiming "/mnt2/a"; the first test covers a
// path that is the root itself.
bool liesUnder(platform::PathStyle style, const std::string& path, const std::string& root) {
    const std::string folder = platform::withTrailingSeparator(style, root);
    return platform::samePath(style, path, root) ||
           (path.size() >= folder.size() &&
            platform::samePath(style, std::string_view(path).substr(0, folder.size()), folder));
}

}  // namespace

std::size_t DriveCatalog::driveHolding(platform::PathStyle style, const std::string& path) const {
    std::size_t best = 0;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        // With roots "/" and "/mnt/usb", "/mnt/usb/a" matches both, and the length 8 beats 1; of
        // equally long roots the first stays.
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

}  // namespace gui
