#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gui {

// The names of the subfolders of a folder, in any order. Throws
// platform::Failure when the folder cannot be listed. The host's is
// platform::subfoldersOf; tests give their own.
using SubfolderLister = std::function<std::vector<std::string>(const std::string& folder)>;

}  // namespace gui
