#pragma once

#include <ctime>
#include <string>

namespace platform {

// "mm-dd-yyyy hh.mm" for a broken-down local time.
std::string formatTimeStamp(const std::tm& local);

// The time stamp for now, in local time.
std::string timeStamp();

}  // namespace platform
