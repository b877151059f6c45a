#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/posix/atomic_file_handle.h"
#include "platform/posix/file_time.h"
#include "platform/posix/open_folder_handle.h"

namespace platform {

namespace {

// What a file system has refused of the ways of giving a finished temporary
// its name, and of the steps on the way. Each refusal is learnt from the
// first call that meets it and remembered by device, so a drive without them
// (exFAT, FAT, many shares) costs one refused call per way, not one per file.
struct Refusals {
    bool unnamedFiles = false;
    bool noReplaceRename = false;
    bool links = false;
    // Not ways to a name, but as costly to be refused on every file: a file
    // system that keeps no bits (FAT, an SMB share) gives its own, an SMB
    // share renames no file that is still open (EBUSY), and some drivers
    // (fusefat, smbnetfs) give a file the time of its rename.
    bool settingBits = false;
    bool renamingOpenFiles = false;
    bool timesThroughRenames = false;
};

class PlacementMemory {
public:
    // What the file system of `device` is known to refuse. The device is
    // the one the folder had when it was opened, never asked of the host
    // again: on a share each look is a round trip.
    Refusals of(dev_t device) {
        if (!anyRefused_.load(std::memory_order_acquire)) return {};
        const std::lock_guard lock(mutex_);
        const auto found = refused_.find(device);
        return found == refused_.end() ? Refusals{} : found->second;
    }

    // Records that `device` refused `what`.
    void refuse(dev_t device, bool Refusals::*what) {
        const std::lock_guard lock(mutex_);
        refused_[device].*what = true;
        anyRefused_.store(true, std::memory_order_release);
    }

    // Whether the kernel refuses linkat of a descriptor itself
    // (AT_EMPTY_PATH) to a caller without CAP_DAC_READ_SEARCH, as older
    // kernels do: a property of the host, not of a drive.
    bool refusesDescriptorLinks() const { return descriptorLinksRefused_.load(std::memory_order_relaxed); }
    void refuseDescriptorLinks() { descriptorLinksRefused_.store(true, std::memory_order_relaxed); }

    void forget() {
        const std::lock_guard lock(mutex_);
        descriptorLinksRefused_.store(false, std::memory_order_relaxed);
        refused_.clear();
        anyRefused_.store(false, std::memory_order_release);
    }

private:
    std::mutex mutex_;
    std::map<dev_t, Refusals> refused_;
    std::atomic<bool> anyRefused_{false};
    std::atomic<bool> descriptorLinksRefused_{false};
};

PlacementMemory& placementMemory() {
    static PlacementMemory memory;
    return memory;
}

// How a file system without unnamed files, no-replace renames or links says
// so; a refusal of the operation itself, never of this file or folder.
bool refusesTheWay(int err) { return err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL || err == ENOSYS; }
bool refusesLinks(int err) { return err == EPERM || refusesTheWay(err); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path through which linkat gives an open file a name: the thread's own
// table, which may not be the process's.
std::string selfLink(int fd) { return "/proc/thread-self/fd/" + std::to_string(fd); }

// Gives the open file `fd` the new name `name` in the folder open as
// `folder`, as linkat does: 0, or -1 with errno. Through the descriptor itself where the kernel allows it to
// the file's opener, which spares a walk through /proc on every file;
// through /proc where it does not (ENOENT, learnt once: a folder that is
// gone gives ENOENT there too).
int linkOpenFile(int fd, int folder, const std::string& name) {
    PlacementMemory& memory = placementMemory();
    const bool throughDescriptor = !memory.refusesDescriptorLinks();
    if (throughDescriptor) {
        if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT) return -1;
    }
    if (::linkat(AT_FDCWD, selfLink(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return -1;
    if (throughDescriptor) memory.refuseDescriptorLinks();
    return 0;
}


// A file with no name in the folder open as `folder`, or -1 where the file
// system cannot make one (EISDIR: a kernel without O_TMPFILE takes it for a
// folder's open).
int openUnnamed(int folder, const std::string& target, mode_t mode) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (refusesTheWay(errno) || errno == EISDIR) return -1;
    throw Failure::fromErrno(kWriting, errno, target);
}

// Removes the temporary `name` of the folder open as `folderFd` when no
// writer holds its lock: its writer was killed before the commit. One that
// the user may not open or remove is passed over.
void removeIfStale(int folderFd, const char* name, const std::string& path) {
    struct stat found {};
    if (::fstatat(folderFd, name, &found, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;  // committed or discarded meanwhile
        throw Failure::fromErrno(kDeleting, errno, path);
    }
    if (!S_ISREG(found.st_mode)) return;  // not a file a writer made
    Descriptor file(::openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return;
        // Another user's, closed to us: neither ours to judge nor in the
        // way of our own temporaries, whose names are always new.
        if (errno == EACCES || errno == EPERM) return;
        throw Failure::fromErrno(kDeleting, errno, path);
    }
    if (!lockExclusively(file.get(), false, kDeleting, path)) return;  // a live writer's
    // Its writer may have renamed it over its target before the lock was
    // taken; only the file that still bears the name goes.
    struct stat locked {}, named {};
    if (::fstat(file.get(), &locked) != 0) throw Failure::fromErrno(kDeleting, errno, path);
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(locked, named)) return;
    if (::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT) return;
    if (errno == EBUSY) {
        // An SMB share removes no file that is open. No writer holds this
        // one, so it stays stale without the lock; one the share still holds
        // for its killed writer stays for a later run, and costs this one
        // nothing, since our temporaries' names are always new.
        file = Descriptor(-1);
        removeOnceReleased(folderFd, name, path);
        return;
    }
    // Another user's in a folder that keeps what is theirs from us (a
    // sticky one, as /tmp): it stays, and costs the folder's backup nothing.
    if (errno == EACCES || errno == EPERM) return;
    throw Failure::fromErrno(kDeleting, errno, path);
}

struct FolderCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

}  // namespace

mode_t AtomicFile::Handle::creationMode() const noexcept {
    // Its writer's alone while its bits are still to be set, else the host's
    // default for a new file.
    return permissions_ ? 0600 : 0666;
}

// A temporary created under a new name, locked before it is used.
void AtomicFile::Handle::openNamed(const std::string& target, mode_t mode) {
    file_ = createLockedTemporary(folder_, {}, mode, kWriting, target, name_);
}

// Whether the temporary, made with its final bits, has them: a share's
// server may narrow them by a umask of its own, or give its own, and the
// commit then sets them. On a drive known to keep no bits it asks nothing.
bool AtomicFile::Handle::madeWithItsBits(const std::string& target) const {
    if (placementMemory().of(device_).settingBits) return true;
    struct stat made {};
    if (::fstat(file_.get(), &made) != 0) throw Failure::fromErrno(kWriting, errno, target);
    return (made.st_mode & 0777) == *permissions_;
}

// An unnamed file takes a name of its own before a rename can move it over
// the target. It is locked first, so no run ever finds it unlocked there.
void AtomicFile::Handle::nameTemporary(const std::string& target) {
    lockExclusively(file_.get(), true, kWriting, target);
    for (;;) {
        std::string name = freshTemporaryName();
        if (linkOpenFile(file_.get(), folder_, name) == 0) {
            name_ = std::move(name);
            return;
        }
        if (errno != EEXIST) throw Failure::fromErrno(kWriting, errno, target);
    }
}

// Gives the temporary its bits before it takes the target's name, through
// whichever of its descriptors is still open.
void AtomicFile::Handle::setFinalPermissions(const std::string& target) const {
    if (!permissions_ || bitsGiven_) return;
    PlacementMemory& memory = placementMemory();
    if (memory.of(device_).settingBits) return;
    const int fd = file_.get() >= 0 ? file_.get() : lockHolder_.get();
    if (::fchmod(fd, *permissions_) == 0) return;
    if (!noPermissionBits(errno)) throw Failure::fromErrno(kWriting, errno, target);
    memory.refuse(device_, &Refusals::settingBits);
}

// Readies the temporary for a rename: named, with its bits, and closed with
// its lock still held. The close can be the first report of a lost write, so
// it comes before the name moves. Where the file system renames no open
// file, the lock goes with the close: a run clearing stale temporaries in
// that moment can take it for one, and the rename then fails.
void AtomicFile::Handle::readyForRename(const std::string& target) {
    if (name_.empty()) nameTemporary(target);
    setFinalPermissions(target);
    if (file_.get() < 0) return;  // closed by a commit that found the target's name taken
    if (!placementMemory().of(device_).renamingOpenFiles) {
        lockHolder_ = Descriptor(::dup(file_.get()));
        if (lockHolder_.get() < 0) throw Failure::fromErrno(kWriting, errno, target);
    }
    file_.close(kWriting, target);
}

template <class Rename>
bool AtomicFile::Handle::renamed(Rename rename) {
    if (rename() == 0) return true;
    if (errno != EBUSY || lockHolder_.get() < 0) return false;
    // An SMB share refuses to rename a file that is still open: its lock
    // goes, and the file takes its name closed, here and on the device's
    // later files.
    placementMemory().refuse(device_, &Refusals::renamingOpenFiles);
    lockHolder_ = Descriptor(-1);
    return rename() == 0;
}

// Renames the temporary to the target's name unless something bears it;
// returns false when something does. It takes the strongest way the file
// system has: a rename that refuses to replace; else a link, which never
// replaces; else, where there are no links either (exFAT, FAT), a plain
// rename once nothing stands under the name. That last can replace a file
// that another program puts there in the moment between the look and the
// rename, as any copy onto such a drive can; the name never holds a partial
// file all the same.
bool AtomicFile::Handle::renameWithoutReplacing(const std::string& target) {
    PlacementMemory& memory = placementMemory();
    const Refusals refused = memory.of(device_);
    const char* from = name_.c_str();
    const char* to = targetName_.c_str();
    if (!refused.noReplaceRename) {
        if (renamed([&] { return ::renameat2(folder_, from, folder_, to, RENAME_NOREPLACE); })) return true;
        if (errno == EEXIST) return false;
        if (!refusesTheWay(errno)) throw nameFailure(kWriting, errno, target);
        memory.refuse(device_, &Refusals::noReplaceRename);
    }
    if (!refused.links) {
        if (::linkat(folder_, from, folder_, to, 0) == 0) {
            // The file is under its name now. Its last descriptor goes
            // before its temporary name does: a FUSE drive keeps the name of
            // an open file it is told to remove under a hidden one until the
            // close, which costs a share two more round trips. The name
            // stays without its lock meanwhile, and a run clearing stale
            // temporaries that takes it first removes only that name; one
            // left by a kill goes at the next run in the folder.
            lockHolder_ = Descriptor(-1);
            ::unlinkat(folder_, from, 0);
            return true;
        }
        if (errno == EEXIST) return false;
        if (!refusesLinks(errno)) throw nameFailure(kWriting, errno, target);
        memory.refuse(device_, &Refusals::links);
    }
    struct stat there {};
    if (::fstatat(folder_, to, &there, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (errno != ENOENT) throw nameFailure(kWriting, errno, target);
    if (!renamed([&] { return ::renameat(folder_, from, folder_, to); })) throw nameFailure(kWriting, errno, target);
    return true;
}

// After the rename that gave the temporary its name: the driver of some
// drives (fusefat, smbnetfs) sets the modification time to the rename's, so
// the writer's times are given again where they moved, and on such a drive
// from then on given after the rename alone, without a look. The look also
// tells of a drive that takes bits and shows its own (an SMB share): it is
// asked for none again. A file closed for its rename is reached by its new
// name.
void AtomicFile::Handle::keepTimesThroughRename(const std::string& target) const {
    if (!times_) return;
    PlacementMemory& memory = placementMemory();
    const Refusals refused = memory.of(device_);
    const bool open = lockHolder_.get() >= 0;
    if (!refused.timesThroughRenames) {
        struct stat now {};
        if ((open ? ::fstat(lockHolder_.get(), &now)
                  : ::fstatat(folder_, targetName_.c_str(), &now, AT_SYMLINK_NOFOLLOW)) != 0) {
            throw Failure::fromErrno(kWriting, errno, target);
        }
        if (permissions_ && !refused.settingBits && (now.st_mode & 0777) != *permissions_) {
            memory.refuse(device_, &Refusals::settingBits);
        }
        if (timeKeptOfSource(fileTimeOf((*times_)[1]), fileTimeOf(now.st_mtim))) return;
        memory.refuse(device_, &Refusals::timesThroughRenames);
    }
    if ((open ? ::futimens(lockHolder_.get(), times_->data())
              : ::utimensat(folder_, targetName_.c_str(), times_->data(), AT_SYMLINK_NOFOLLOW)) != 0) {
        throw Failure::fromErrno(kWriting, errno, target);
    }
}

void AtomicFile::Handle::keepTimes(const struct timespec& access, const struct timespec& modification,
                                   const std::string& target) {
    times_ = std::array<struct timespec, 2>{access, modification};
    // A named temporary is renamed to its name, which on such a drive moves
    // its times: they are given after the rename alone.
    if (!name_.empty() && placementMemory().of(device_).timesThroughRenames) return;
    if (::futimens(file_.get(), times_->data()) != 0) throw Failure::fromErrno(kWriting, errno, target);
}

AtomicFile::Handle::~Handle() {
    if (name_.empty()) return;
    if (::unlinkat(folder_, name_.c_str(), 0) == 0 || errno != EBUSY) return;
    // An SMB share removes no open file: closed, it goes.
    file_ = Descriptor(-1);
    lockHolder_ = Descriptor(-1);
    ::unlinkat(folder_, name_.c_str(), 0);
}

AtomicFile::AtomicFile(std::string target, Expected expected, std::optional<unsigned> permissions,
                       const OpenFolder* folder)
    : target_(std::move(target)), handle_(std::make_unique<Handle>()) {
    if (permissions) handle_->permissions_ = static_cast<mode_t>(*permissions & 0777);
    if (folder == nullptr) {
        // The caller's choice of folder, reached by its path, links and all.
        handle_->ownFolder_ = OpenFolder::holding(target_, kWriting);
        folder = &*handle_->ownFolder_;
    }
    handle_->folder_ = folder->handle().folder.get();
    handle_->device_ = folder->handle().status.st_dev;
    handle_->targetName_ = target_.substr(target_.rfind('/') + 1);
    // A replacement needs a name to rename in any case; giving one to an
    // unnamed file afterwards would add a link through /proc and, on a
    // journalled file system, a stay on its list of orphans.
    PlacementMemory& memory = placementMemory();
    const bool tryUnnamed = expected == Expected::NewName && !memory.of(handle_->device_).unnamedFiles;
    // A file with no name is open to nobody but its writer, whatever its
    // bits, so it can have its final ones from the start, which saves a
    // chmod; unless the umask would take some of them away.
    const bool finalBitsAtOnce = handle_->permissions_ && (*handle_->permissions_ & creationMask()) == 0;
    if (tryUnnamed) {
        handle_->file_ = Descriptor(openUnnamed(handle_->folder_, target_,
                                                finalBitsAtOnce ? *handle_->permissions_ : handle_->creationMode()));
    }
    if (handle_->file_.get() >= 0) {
        handle_->bitsGiven_ = finalBitsAtOnce;
        return;
    }
    // A named one can be opened by others in the folder: it has its final
    // bits from the start only where they let no one else write to it
    // (reading it shows no one more than the finished file will), which
    // saves a chmod, on a share a round trip.
    const bool namedWithFinalBits = finalBitsAtOnce && (*handle_->permissions_ & (S_IWGRP | S_IWOTH)) == 0;
    handle_->openNamed(target_, namedWithFinalBits ? *handle_->permissions_ : handle_->creationMode());
    if (tryUnnamed) memory.refuse(handle_->device_, &Refusals::unnamedFiles);
    if (namedWithFinalBits) handle_->bitsGiven_ = handle_->madeWithItsBits(target_);
}

AtomicFile::~AtomicFile() = default;

void AtomicFile::write(const char* data, std::size_t size) { writeAll(handle_->file_.get(), data, size, target_); }

void AtomicFile::sync() {
    if (::fsync(handle_->file_.get()) != 0) throw Failure::fromErrno(kWriting, errno, target_);
}

void AtomicFile::setPermissions(unsigned permissions) {
    handle_->permissions_ = static_cast<mode_t>(permissions & 0777);
    handle_->bitsGiven_ = false;
}

bool AtomicFile::commitAsNewName() {
    Handle& h = *handle_;
    if (h.name_.empty()) {
        h.setFinalPermissions(target_);
        // The unnamed file takes the target's name itself, which saves a
        // temporary name and a rename.
        if (linkOpenFile(h.file_.get(), h.folder_, h.targetName_) != 0) {
            if (errno == EEXIST) return false;
            throw nameFailure(kWriting, errno, target_);
        }
        try {
            h.file_.close(kWriting, target_);
        } catch (const Failure&) {
            // A new name, so no earlier file is lost; the content may be short.
            ::unlinkat(h.folder_, h.targetName_.c_str(), 0);
            throw;
        }
        return true;
    }
    h.readyForRename(target_);
    if (!h.renameWithoutReplacing(target_)) return false;
    h.name_.clear();
    h.keepTimesThroughRename(target_);
    return true;
}

void AtomicFile::commitReplacing() {
    Handle& h = *handle_;
    h.readyForRename(target_);
    if (!h.renamed([&] { return ::renameat(h.folder_, h.name_.c_str(), h.folder_, h.targetName_.c_str()); })) {
        throw nameFailure(kWriting, errno, target_);
    }
    h.name_.clear();
    h.keepTimesThroughRename(target_);
}

void forgetPlacementRefusals() { placementMemory().forget(); }

bool keepsNoPermissionBits(dev_t device) { return placementMemory().of(device).settingBits; }

void noteKeepsNoPermissionBits(dev_t device) { placementMemory().refuse(device, &Refusals::settingBits); }

namespace {

// Removes the stale temporaries of the folder `dir` lists, whose path is
// `path` with its trailing separator.
void removeStaleIn(std::unique_ptr<DIR, FolderCloser> dir, const std::string& path) {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) throw Failure::fromErrno(kListingFolder, errno, path);
            return;
        }
        if (isTemporaryName(entry->d_name)) removeIfStale(::dirfd(dir.get()), entry->d_name, path + entry->d_name);
    }
}

}  // namespace

void removeStaleTemporaries(const OpenFolder& folder) {
    const std::string& path = folder.path();
    const int readable = ::openat(folder.handle().folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) throw Failure::fromErrno(kListingFolder, errno, path);
    std::unique_ptr<DIR, FolderCloser> dir(::fdopendir(readable));
    if (!dir) {
        const int err = errno;
        ::close(readable);
        throw Failure::fromErrno(kListingFolder, err, path);
    }
    removeStaleIn(std::move(dir), path);
}

void removeStaleTemporaries(const std::string& folder) {
    std::unique_ptr<DIR, FolderCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT) return;
        throw Failure::fromErrno(kListingFolder, errno, folder);
    }
    removeStaleIn(std::move(dir), withTrailingSeparator(PathStyle::Posix, folder));
}

}  // namespace platform
