/*
 * Formats through strftime, whose count of 0 on overflow gives an empty string.
 */
#include "platform/time_stamp.h"

namespace platform {

std::string formatTimeStamp(const std::tm& local) {
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%m-%d-%Y %H.%M", &local);
    return std::string(text, n);
}

}  // namespace platform
