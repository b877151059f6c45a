#include "platform/earlier_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/posix/open_folder_handle.h"

namespace platform {

namespace {

// Where `path` is found: its name in the open folder, or the path itself.
struct Place {
    int folder;
    std::string name;
};

Place placeOf(const std::string& path, const OpenFolder* folder) {
    if (folder == nullptr) return {AT_FDCWD, path};
    return {folder->handle().folder.get(), path.substr(path.rfind('/') + 1)};
}

// A file system without links (FAT, exFAT, many shares) refuses each of
// them in one of these ways; a file at its most links takes a copy as well.
bool noLinkHere(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EMLINK || err == EXDEV;
}

}  // namespace

std::tm localModificationTime(const std::string& path, const OpenFolder* folder) {
    const Place place = placeOf(path, folder);
    struct stat st {};
    if (::fstatat(place.folder, place.name.c_str(), &st, 0) != 0) throw Failure::fromErrno(kReading, errno, path);
    std::tm local{};
    if (::localtime_r(&st.st_mtim.tv_sec, &local) == nullptr) throw Failure::fromErrno(kReading, errno, path);
    return local;
}

void keepEarlierCopy(const std::string& current, const std::string& version, const OpenFolder* folder) {
    const Place place = placeOf(current, folder);
    if (::linkat(place.folder, place.name.c_str(), AT_FDCWD, version.c_str(), 0) == 0) return;
    if (!noLinkHere(errno)) throw Failure::fromErrno(kKeepingEarlierVersion, errno, version);
    // A copy would replace what bears the name: the name must be free.
    struct stat st {};
    if (::lstat(version.c_str(), &st) == 0) throw Failure::fromErrno(kKeepingEarlierVersion, EEXIST, version);
    copyAsEarlierVersion(current, version);
}

}  // namespace platform
