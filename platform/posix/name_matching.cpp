#include "platform/name_matching.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>

#include "platform/failure.h"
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
    const std::string::size_type nameStart = prefix.size();
    std::string upper = path;
    std::transform(upper.begin() + static_cast<std::ptrdiff_t>(nameStart), upper.end(),
                   upper.begin() + static_cast<std::ptrdiff_t>(nameStart),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const NameMatching matching{found(upper), found(path + ".") && found(path + " ")};
    if (::unlink(path.c_str()) != 0) throw Failure::fromErrno(kDeleting, errno, path);
    probe.close(kDeleting, path);
    return matching;
}

}  // namespace platform
