#include "platform/name_matching.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/failure.h"
#include "platform/name_probe.h"
#include "platform/folder_chain.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/open_folder_handle.h"

namespace platform {

namespace {

// Whether `path` names something; an error other than its absence means
// the form cannot be looked up, which is no match either.
bool found(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// How long a share may take to let go of the probe once it is closed.
constexpr int kReleaseTries = 100;
constexpr auto kReleaseWait = std::chrono::milliseconds(10);

// Removes the probe `name`, just closed, from the folder open as `folderFd`.
// An SMB share removes no open file, and one mounted through FUSE lets go of
// it only a moment after the close returns: the removal is tried again for
// a while. One still held after that stays, unlocked, for a later run to
// clear as a stale temporary; the matching found is sound all the same.
void removeProbe(int folderFd, const char* name, const std::string& path) {
    for (int tries = 1; ::unlinkat(folderFd, name, 0) != 0; ++tries) {
        if (errno == ENOENT || (errno == EBUSY && tries == kReleaseTries)) return;
        if (errno != EBUSY) throw Failure::fromErrno(kDeleting, errno, path);
        std::this_thread::sleep_for(kReleaseWait);
    }
}

}  // namespace

NameMatching nameMatchingOf(const std::string& folder) {
    const OpenFolder open = OpenFolder::atPath(folder, kCreatingFile);
    std::string path;
    // Locked, as every live temporary is, so that a run clearing stale ones
    // in the folder leaves it be.
    Descriptor probe = createLockedTemporary(open.handle().folder.get(), open.path(), 0600, kCreatingFile,
                                             open.path(), path);
    const NameMatching matching = matchingOfProbe(path, open.path().size(), found);
    // Closed first: an SMB share removes no open file.
    probe.close(kDeleting, path);
    removeProbe(open.handle().folder.get(), path.c_str() + open.path().size(), path);
    return matching;
}

}  // namespace platform
