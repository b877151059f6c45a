#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/path_rules.h"

namespace gui {

// The drives the drive lists offer, and the folder current for the process
// when the program started.
struct DriveCatalog {
    std::vector<std::string> roots;
    std::string startFolder;
    // The drives as the host has them now, asked each time a drive list is
    // opened, so that a drive plugged in meanwhile is offered. Without it
    // the roots are all there ever are.
    std::function<std::vector<std::string>()> currentRoots = {};

    // The index of the drive that holds `path`: the longest root it lies
    // under, or 0 when none does.
    std::size_t driveHolding(platform::PathStyle style, const std::string& path) const;

    // The folder a drive opens at when chosen: the start folder on the drive
    // that holds it, the root on every other drive.
    std::string currentFolderOf(platform::PathStyle style, std::size_t drive) const;
};

}  // namespace gui
