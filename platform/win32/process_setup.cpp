#include "platform/process_setup.h"

#include <windows.h>

namespace platform {

// A drive without its medium then answers "not ready", a failure like any
// other, instead of the system stopping the program with a box that asks for
// the disk.
void prepareProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

// Handles are limited only by the system's memory.
std::optional<std::size_t> openFilesLeft() noexcept { return std::nullopt; }

}  // namespace platform
