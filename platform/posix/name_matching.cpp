#include "platform/name_matching.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    // One the share still holds stays, unlocked, for a later run to clear as
    // a stale temporary; the matching found is sound all the same.
    removeOnceReleased(open.handle().folder.get(), path.c_str() + open.path().size(), path);
    return matching;
}

}  // namespace platform
