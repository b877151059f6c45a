/*
 * Reads the clock and has formatTimeStamp render it as local time.
 */
#include "platform/time_stamp.h"

namespace platform {

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return formatTimeStamp(local);
}

}  // namespace platform
