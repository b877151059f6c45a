#include "platform/folder_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/open_folder_handle.h"

namespace platform {

namespace {

// The permission bits of `model` where it names a folder; none where no
// model is given or it is no folder (gone, for one): the new folder then
// takes the host's default.
std::optional<mode_t> modelBits(const std::string& model) {
    struct stat st {};
    if (model.empty() || ::stat(model.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

// The mode to make a folder with: its owner's alone while the model's bits
// are still to come, so no one else can enter it meanwhile; else the
// host's default.
mode_t folderCreationMode(const std::optional<mode_t>& model) noexcept { return model ? S_IRWXU : 0777; }

// Gives the folder just made, open as `folder` (for reading), the bits of
// its model, less the umask's, with owner read, write and search added.
void giveModelBits(int folder, mode_t model, const std::string& path) {
    struct stat made {};
    if (::fstat(folder, &made) != 0) throw Failure::fromErrno(kCreatingFolder, errno, path);
    // The sticky bit stays, for it only narrows who may delete; the model's
    // set-id bits do not, for they would act for the owner. A set-group bit
    // the new folder has from its parent is the target's rule for the group
    // of what is made in it, and stays. The umask keeps closed what it
    // closes for any folder the user makes.
    const mode_t bits = (model & (0777 | S_ISVTX) & ~creationMask()) | (made.st_mode & S_ISGID) | S_IRWXU;
    if (::fchmod(folder, bits) != 0 && !noPermissionBits(errno)) {
        throw Failure::fromErrno(kCreatingFolder, errno, path);
    }
}

// A folder of the chain, open for the walk to go on from it.
struct Entered {
    OpenFolder folder;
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
std::optional<Entered> enter(const OpenFolder& parent, const ChainFolder& next) {
    const int in = parent.handle().folder.get();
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
    refuseAnotherUsersFolder(parent.handle().status, status, next.path);
    if (created && bits) giveModelBits(folder.get(), *bits, next.path);
    return Entered{OpenFolder(next.path + '/', std::make_unique<OpenFolder::Handle>(std::move(folder), status)),
                   created};
}

}  // namespace

OpenFolder::OpenFolder(std::string path, std::unique_ptr<Handle> handle) noexcept
    : path_(std::move(path)), handle_(std::move(handle)) {}
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::~OpenFolder() = default;

OpenFolder OpenFolder::atPath(const std::string& path, Operation operation) {
    Descriptor folder(openOrFail(operation, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
    const struct stat status = statusOf(folder.get(), path);
    return OpenFolder(withTrailingSeparator(PathStyle::Posix, path), std::make_unique<Handle>(std::move(folder), status));
}

std::optional<OpenFolder> OpenFolder::again(const FolderMark& mark) {
    OpenFolder folder = atPath(mark.path, kCopyingTo);
    const struct stat& now = folder.handle().status;
    // A folder made anew under the name can have the number of one removed;
    // its owner then tells it apart, for the walk accepted none that
    // another user could make there.
    if (now.st_dev != mark.device || now.st_ino != mark.inode || now.st_uid != mark.owner) return std::nullopt;
    return folder;
}

FolderMark OpenFolder::mark() const {
    const struct stat& status = handle_->status;
    return {path_, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_uid)};
}

ChainEnd createFolderChainBelow(const std::string& root, const std::vector<ChainFolder>& chain) {
    // What keeps the root from being opened keeps its first folder from
    // being made, and is told as that folder's failure, as a creation by
    // path would tell it.
    std::optional<OpenFolder> rootFolder;
    try {
        rootFolder = OpenFolder::atPath(root, kCreatingFolder);
    } catch (const Failure& failure) {
        if (!chain.empty()) throw Failure(kCreatingFolder, failure.number(), failure.description(), chain.front().path);
        // A plain file bearing the root's name counts as present.
        if (failure.number() == ENOTDIR) return {};
        throw;
    }
    if (chain.empty()) return {false, std::move(rootFolder)};
    OpenFolder folder = std::move(*rootFolder);
    bool created = false;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        std::optional<Entered> next = enter(folder, chain[i]);
        if (!next) {
            // A plain file bearing a folder's name counts as present, but
            // nothing can be made inside it.
            if (i + 1 == chain.size()) return {created, std::nullopt};
            throw Failure::fromErrno(kCreatingFolder, ENOTDIR, chain[i + 1].path);
        }
        created = created || next->created;
        folder = std::move(next->folder);
    }
    return {created, std::move(folder)};
}

void createFolder(const std::string& path, const std::string& model) {
    const std::optional<mode_t> bits = modelBits(model);
    if (::mkdir(path.c_str(), folderCreationMode(bits)) != 0) throw Failure::fromErrno(kCreatingFolder, errno, path);
    if (!bits) return;
    // Set through the folder just made, never through a link someone put
    // under its name meanwhile.
    Descriptor folder(openOrFail(kCreatingFolder, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    giveModelBits(folder.get(), *bits, path);
    folder.close(kCreatingFolder, path);
}

void createPrivateFolderChain(const std::string& folder) {
    for (const std::string& part : folderChain(PathStyle::Posix, folder)) {
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) throw Failure::fromErrno(kCreatingFolder, errno, part);
    }
}

}  // namespace platform
