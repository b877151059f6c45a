#pragma once

// Internal to the host services: how nameMatchingOf reads its probe, alike on
// every host.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/name_matching.h"

namespace platform {

// How the folder of `probe`, a file just made under a fresh name whose name
// starts at `nameStart`, matches names: whether `found` finds it in upper
// case, and with a trailing dot and a trailing space. `found` tells whether a
// path names anything.
NameMatching matchingOfProbe(const std::string& probe, std::size_t nameStart,
                             const std::function<bool(const std::string&)>& found);

}  // namespace platform
