#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/path_rules.h"

namespace windows {

// The drives the drive lists offer, and the folder current for the process
// when the program started.
struct DriveCatalog {
    std::vector<std::string> roots;
    std::string startFolder;

    // The index of the drive that holds `path`: the longest root it lies
    // under, or 0 when none does.
    std::size_t driveHolding(platform::PathStyle style, const std::string& path) const;

    // The folder a drive opens at when chosen: the start folder on the drive
    // that holds it, the root on every other drive.
    std::string currentFolderOf(platform::PathStyle style, std::size_t drive) const;
};

}  // namespace windows
