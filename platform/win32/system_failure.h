#pragma once

// Internal to the Win32 host services: failures from the system's error codes.

#include <string>

#include "platform/failure.h"

namespace platform {

// The system's message for `code` (FormatMessageW), without its line end.
std::string systemMessage(unsigned long code);

// A failure of `operation` with the system's number `code` and its message.
Failure systemFailure(Operation operation, unsigned long code, std::string path);

// The failure of `operation` for the calling thread's last error
// (GetLastError).
Failure lastErrorFailure(Operation operation, std::string path);

}  // namespace platform
