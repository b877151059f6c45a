/*
 * Reads a folder's matching rules from whether one probe file answers to altered spellings.
 */
#include "platform/name_probe.h"

#include <algorithm>
#include <cctype>

namespace platform {

NameMatching matchingOfProbe(const std::string& probe, std::size_t nameStart,
                             const std::function<bool(const std::string&)>& found) {
    // The folder part keeps its case, since a file system above may tell case apart.
    std::string upper = probe;
    std::transform(upper.begin() + static_cast<std::ptrdiff_t>(nameStart), upper.end(),
                   upper.begin() + static_cast<std::ptrdiff_t>(nameStart),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return {found(upper), found(probe + ".") && found(probe + " ")};
}

}  // namespace platform
