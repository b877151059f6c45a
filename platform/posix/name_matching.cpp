#include "platform/name_matching.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/name_probe.h"
#include "platform/posix/descriptor.h"
#include "platform/temporary_name.h"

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
    const std::string prefix = folder.empty() || folder.back() != '/' ? folder + '/' : folder;
    std::string path;
    Descriptor probe(-1);
    while (probe.get() < 0) {
        path = prefix + uniqueTemporaryName();
        probe = Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (probe.get() < 0 && errno != EEXIST) throw Failure::fromErrno(kCreatingFile, errno, path);
    }
    // Locked, as every live temporary is, so that a run clearing stale ones
    // in the folder leaves it be.
    try {
        lockExclusively(probe.get(), true, kLocking, path);
    } catch (const Failure&) {
        ::unlink(path.c_str());  // made here a moment ago and written by no one
        throw;
    }
    const NameMatching matching = matchingOfProbe(path, prefix.size(), found);
    if (::unlink(path.c_str()) != 0) throw Failure::fromErrno(kDeleting, errno, path);
    probe.close(kDeleting, path);
    return matching;
}

}  // namespace platform
