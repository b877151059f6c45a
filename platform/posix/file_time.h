#pragma once

// Internal to the host services: a POSIX time as a FileTime.

#include <time.h>

#include "platform/kept_time.h"

namespace platform {

inline FileTime fileTimeOf(const struct timespec& time) noexcept { return {time.tv_sec, time.tv_nsec}; }

}  // namespace platform
