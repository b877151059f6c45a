#pragma once

// Internal to the host services: what an AtomicFile holds on POSIX.

#include <sys/types.h>

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/folder_chain.h"
#include "platform/posix/descriptor.h"

namespace platform {

class AtomicFile::Handle {
public:
    // Discards the temporary: a name it still has goes while it is locked.
    ~Handle();

    // The temporary, open for writing and reading (a copy is read back to
    // check it), for the host services that write into it directly; -1 once
    // it is closed for the commit.
    int descriptor() const noexcept { return file_.get(); }

    // Gives the file these access and modification times now, and again
    // after its rename where the driver of a drive moves them there
    // (fusefat, smbnetfs); on a drive known to, after the rename alone.
    // Throws Failure naming `target` when they cannot be set.
    void keepTimes(const struct timespec& access, const struct timespec& modification, const std::string& target);

private:
    friend class AtomicFile;

    // Mode for a file made to become the temporary.
    mode_t creationMode() const noexcept;
    // Creates the temporary under a fresh name of the folder, locked, with
    // `mode` (less the umask).
    void openNamed(const std::string& target, mode_t mode);
    // Whether the temporary was made with the bits it takes with its name.
    bool madeWithItsBits(const std::string& target) const;
    // Gives an unnamed temporary a name of its own, locked first.
    void nameTemporary(const std::string& target);
    void setFinalPermissions(const std::string& target) const;
    // Named, with its bits, closed with its lock still held.
    void readyForRename(const std::string& target);
    void keepTimesThroughRename(const std::string& target) const;
    // Gives the temporary the target's name where nothing bears it; returns
    // false where something does. Throws Failure when it cannot.
    bool renameWithoutReplacing(const std::string& target);
    // Runs `rename` (0, or -1 with errno, as renameat does), and once more
    // with the file's last descriptor closed where the file system refuses
    // to rename an open file (EBUSY). Returns whether it was renamed; errno
    // tells why not.
    template <class Rename>
    bool renamed(Rename rename);

    // The folder the file is made in, and the target's name there: every
    // step goes through it, never again through its path.
    int folder_ = -1;
    std::string targetName_;
    // The folder's device as it was opened, for what the placement memory
    // knows of it.
    dev_t device_ = 0;
    // The folder, where the writer gave none and it was opened by its path.
    std::optional<OpenFolder> ownFolder_;

    // The temporary, open for writing; -1 once it is closed for the commit.
    Descriptor file_{-1};
    // The temporary's own name in the folder; empty while it has none.
    std::string name_;
    // A second descriptor of a named temporary that keeps its lock from the
    // close until the rename; its own close reports nothing new.
    Descriptor lockHolder_{-1};
    // The bits the file takes with its name; none for the host's default.
    std::optional<mode_t> permissions_;
    // Whether it has them already: an unnamed file made with them.
    bool bitsGiven_ = false;
    // The times its writer gave it (keepTimes).
    std::optional<std::array<struct timespec, 2>> times_;
};

// Whether `device` is known to keep no permission bits of its own (FAT, an
// SMB share): learnt from the first chmod it refused or ignored, by a copy
// or an equal backup alike, and forgotten with forgetPlacementRefusals.
// Safe from any thread.
bool keepsNoPermissionBits(dev_t device);
void noteKeepsNoPermissionBits(dev_t device);

}  // namespace platform
