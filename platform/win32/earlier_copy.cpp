/*
 * Reads a file's last-write time as local time, and keeps its present content under a second name,
 * by hard link where possible and otherwise by copy.
 */
#include "platform/earlier_copy.h"

#include <windows.h>

#include "platform/failure.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/system_time.h"
#include "platform/win32/win32_file.h"

namespace platform {

std::tm localModificationTime(const std::string& path, const OpenFolder*) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) {
        throw lastErrorFailure(kReading, path);
    }
    SYSTEMTIME utc;
    SYSTEMTIME local;
    // The null zone is the machine's own, with daylight saving as it applied on that date, not
    // today.
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        throw lastErrorFailure(kReading, path);
    }
    return brokenDown(local);
}

void keepEarlierCopy(const std::string& current, const std::string& version, const OpenFolder*) {
    // Both names then share one content, so `current` must be replaced by rename, as copyFile
    // does; writing into it would change the version too.
    if (CreateHardLinkW(systemPath(version).c_str(), systemPath(current).c_str(), nullptr)) return;
    const DWORD refusal = GetLastError();
    // These refusals rule out only a link, so a copy is tried; others, a taken name included, are
    // thrown.
    if (refusal != ERROR_INVALID_FUNCTION && refusal != ERROR_NOT_SUPPORTED && refusal != ERROR_TOO_MANY_LINKS &&
        refusal != ERROR_NOT_SAME_DEVICE && refusal != ERROR_ACCESS_DENIED) {
        throw systemFailure(kKeepingEarlierVersion, refusal, version);
    }
    // A copy would replace what bears the name: the name must be free.
    if (attributesOf(version) != INVALID_FILE_ATTRIBUTES) {
        throw systemFailure(kKeepingEarlierVersion, ERROR_FILE_EXISTS, version);
    }
    copyAsEarlierVersion(current, version);
}

}  // namespace platform
