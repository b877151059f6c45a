#include "platform/folder_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/failure.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/folder_bits.h"

namespace platform {

namespace {

// A folder of the chain, open for the walk to go on from it.
struct OpenFolder {
    Descriptor descriptor;
    struct stat status;
    bool created;
};

struct stat statusOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Failure::fromErrno(kCreatingFolder, errno, path);
    return st;
}

// Opens the folder `name` of the folder open as `parent`, never through a
// link. One the walk is to give bits to must be open for reading; any other
// is only walked through, which needs no read bit of it.
Descriptor openBelow(int parent, const char* name, bool forBits) {
    return Descriptor(::openat(parent, name, (forBits ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Anyone who may write the folder `parent` can put a folder of their own
// in the chain's way, and read or change what is copied into it.
void refuseAnotherUsersFolder(const struct stat& parent, const struct stat& folder, const std::string& path) {
    if ((parent.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
    // The owner of `parent` could replace anything in it anyway, and is the
    // one owner that a share or a FAT drive shows for every folder.
    if (folder.st_uid == ::geteuid() || folder.st_uid == 0 || folder.st_uid == parent.st_uid) return;
    throw Failure(kCreatingFolder, EPERM, "Owned by another user, in a folder others can write", path);
}

// Opens, or creates and opens, the next folder of the chain in the folder
// `parent`; none where something other than a folder or a link bears its
// name.
std::optional<OpenFolder> enter(const OpenFolder& parent, const ChainFolder& next) {
    const int in = parent.descriptor.get();
    const char* name = next.name.c_str();
    Descriptor folder = openBelow(in, name, false);
    bool created = false;
    std::optional<mode_t> bits;
    if (folder.get() < 0 && errno == ENOENT) {
        bits = modelBits(next.model);
        if (::mkdirat(in, name, folderCreationMode(bits)) == 0) {
            created = true;
        } else if (errno != EEXIST) {
            throw nameFailure(kCreatingFolder, errno, next.path);
        }
        // Made here, or by something else between the test and the creation
        // and then taken as it is: either way it passes the checks below.
        folder = openBelow(in, name, created && bits);
    }
    if (folder.get() < 0) {
        const int err = errno;
        struct stat found {};
        if (err != ENOTDIR || ::fstatat(in, name, &found, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(found.st_mode)) {
            throw Failure::fromErrno(kCreatingFolder, err, next.path);
        }
        if (S_ISLNK(found.st_mode)) throw Failure(kCreatingFolder, ELOOP, "Is a symbolic link", next.path);
        return std::nullopt;
    }
    const struct stat status = statusOf(folder.get(), next.path);
    refuseAnotherUsersFolder(parent.status, status, next.path);
    if (created && bits) giveModelBits(folder.get(), *bits, next.path);
    return OpenFolder{std::move(folder), status, created};
}

}  // namespace

bool createFolderChainBelow(const std::string& root, const std::vector<ChainFolder>& chain) {
    if (chain.empty()) return false;
    // What keeps the root from being opened keeps its first folder from
    // being made, and is told as that folder's failure, as a creation by
    // path would tell it.
    Descriptor rootFolder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFolder.get() < 0) throw Failure::fromErrno(kCreatingFolder, errno, chain.front().path);
    const struct stat rootStatus = statusOf(rootFolder.get(), root);
    OpenFolder folder{std::move(rootFolder), rootStatus, false};
    bool created = false;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        std::optional<OpenFolder> next = enter(folder, chain[i]);
        if (!next) {
            // A plain file bearing a folder's name counts as present, but
            // nothing can be made inside it.
            if (i + 1 == chain.size()) return created;
            throw Failure::fromErrno(kCreatingFolder, ENOTDIR, chain[i + 1].path);
        }
        created = created || next->created;
        folder = std::move(*next);
    }
    return created;
}

}  // namespace platform
