#include "platform/served_file_system.h"

#include <windows.h>

#include "platform/win32/text_encoding.h"

namespace platform {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

bool isServedFileSystem(const std::string& folder) noexcept {
    try {
        if (startsWith(folder, "\\\\?\\UNC\\")) return true;
        // \\?\ begins the long form of a local path.
        const std::string path = startsWith(folder, "\\\\?\\") ? folder.substr(4) : folder;
        if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
            // \\server\share; \\.\ names a device of this machine.
            return !(path.size() >= 3 && path[2] == '.');
        }
        if (path.size() >= 2 && path[1] == ':') {
            return GetDriveTypeW(wideFromUtf8(path.substr(0, 2) + "\\").c_str()) == DRIVE_REMOTE;
        }
        return false;
    } catch (...) {
        // Only the path's conversion can fail: told as a local drive, the
        // run keeps the workers the cores give it.
        return false;
    }
}

}  // namespace platform
