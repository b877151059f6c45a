/*
 * Takes the computer's local time and turns it into the stamp text.
 */
#include "platform/time_stamp.h"

#include <windows.h>

#include "platform/win32/system_time.h"

namespace platform {

std::string timeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return formatTimeStamp(brokenDown(now));
}

}  // namespace platform
