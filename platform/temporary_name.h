#pragma once

// Internal to the host services: the names AtomicFile gives its temporaries
// (see isTemporaryName), alike on every host.

#include <cstdint>
#include <string>

namespace platform {

// A fresh temporary name: unique within the process by a count, and between
// processes by a random start drawn on first use. A name that is taken all
// the same is refused by its creation, and the caller draws another.
std::string uniqueTemporaryName();

// Moves the start of the unique parts on by `offset`: for a forked child,
// which must never repeat its parent's names.
void moveTemporaryNamesOn(std::uint64_t offset);

}  // namespace platform
