#include <windows.h>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/win32/text_encoding.h"

namespace platform {

namespace {

// A drive letter that names no drive gives "path not found", as a missing
// folder does; only the drive's own answer tells the two apart.
bool driveIsMissing(const std::string& path) {
    if (rootLength(PathStyle::Windows, path) != 3) return false;
    return GetDriveTypeW(wideFromUtf8(path.substr(0, 3)).c_str()) == DRIVE_NO_ROOT_DIR;
}

}  // namespace

bool meansDeviceUnavailable(const Failure& failure) {
    switch (failure.number()) {
        case ERROR_NOT_READY:
        case ERROR_NO_MEDIA_IN_DRIVE:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_INVALID_DRIVE:
            return true;
        case ERROR_PATH_NOT_FOUND:
            return driveIsMissing(failure.path());
        default:
            return false;
    }
}

Failure deviceUnavailable(Operation operation, std::string path) {
    return Failure(operation, ERROR_NOT_READY, "Device Unavailable", std::move(path));
}

bool meansNameTaken(const Failure& failure) {
    return failure.number() == ERROR_ALREADY_EXISTS || failure.number() == ERROR_FILE_EXISTS;
}

// The process's one handle table (or its C run time's descriptors).
DescriptorShortage descriptorShortageOf(const Failure& failure) {
    return failure.number() == ERROR_TOO_MANY_OPEN_FILES ? DescriptorShortage::InTable : DescriptorShortage::None;
}

}  // namespace platform
