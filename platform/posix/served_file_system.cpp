#include "platform/served_file_system.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <new>

namespace platform {

namespace {

// The kernel's names for the file systems of a network (linux/magic.h).
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kSmb = 0x517B;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;
constexpr unsigned long kV9fs = 0x01021997;
constexpr unsigned long kAfs = 0x5346414F;
constexpr unsigned long kCeph = 0x00C36400;
constexpr unsigned long kFuse = 0x65735546;

bool servedAt(const std::string& place, const struct statfs& fileSystem) {
    switch (static_cast<unsigned long>(fileSystem.f_type)) {
        case kNfs:
        case kSmb:
        case kCifs:
        case kSmb2:
        case kV9fs:
        case kAfs:
        case kCeph:
            return true;
        case kFuse: {
            // A FUSE drive on a device of its own (exFAT, NTFS on a stick)
            // has that device's number; one without has a number of none.
            struct stat st {};
            return ::stat(place.c_str(), &st) == 0 && major(st.st_dev) == 0;
        }
        default:
            return false;
    }
}

}  // namespace

bool isServedFileSystem(const std::string& folder) noexcept {
    try {
        std::string place = folder.empty() ? std::string(".") : folder;
        for (;;) {
            struct statfs fileSystem {};
            if (::statfs(place.c_str(), &fileSystem) == 0) return servedAt(place, fileSystem);
            if (errno != ENOENT && errno != ENOTDIR) return false;
            const std::string::size_type cut = place.find_last_of('/');
            if (place == "/" || place == ".") return false;
            place = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : place.substr(0, cut);
        }
    } catch (const std::bad_alloc&) {
        // Only the path's copies can fail: told as a local drive, the run
        // keeps the workers the cores give it.
        return false;
    }
}

}  // namespace platform
