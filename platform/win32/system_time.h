#pragma once

#include <windows.h>

#include <ctime>

namespace platform {

// `time` broken down as the C library breaks a time down (no week day, no
// day of the year: none of the callers reads them).
inline std::tm brokenDown(const SYSTEMTIME& time) noexcept {
    std::tm broken{};
    broken.tm_year = time.wYear - 1900;
    broken.tm_mon = time.wMonth - 1;
    broken.tm_mday = time.wDay;
    broken.tm_hour = time.wHour;
    broken.tm_min = time.wMinute;
    broken.tm_sec = time.wSecond;
    return broken;
}

}  // namespace platform
