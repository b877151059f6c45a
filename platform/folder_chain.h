#pragma once

// The folders a backup makes and works in: made along a chain, by path
// above the target root and by a walk below it, and held open where the
// walk checked them, so that the copies go into the folder that was checked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace platform {

// Which folder a path led to when it was opened: enough to find that folder
// again by the path and to know it for the same one (OpenFolder::again).
// Copyable, and usable on any thread.
struct FolderMark {
    std::string path;  // with its trailing separator
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t owner = 0;
};

// A folder held open by the calling thread: what is made in it through this
// (see AtomicFile, TargetFolder) goes into that folder, whatever its path
// leads to meanwhile. It belongs to the thread that opened it, which alone
// may use it and must be the one to destroy it (the workers of a run each
// keep a table of open files of their own). On Windows it is its path.
class OpenFolder {
public:
    // The host's view of the open folder, for the host services that work
    // in it; each host defines it.
    class Handle;

    // Opens the folder at `path` by the path, links and all: the caller's
    // choice. Throws Failure of `operation` naming `path` when there is no
    // folder there or it cannot be opened.
    static OpenFolder atPath(const std::string& path, Operation operation);

    // The folder that holds `path` (a file's), as atPath opens it. Throws
    // Failure of `operation` naming `path` itself.
    static OpenFolder holding(const std::string& path, Operation operation);

    // The folder `mark` was taken of, opened again by its path on the
    // calling thread; none where the path leads to another folder now (a
    // link put in its place, a folder made anew under its name, or, on a
    // FUSE drive whose numbers are its driver's, the same folder under a new
    // number once the kernel let it go). Throws Failure of kCopyingTo naming
    // the folder when there is none there or it cannot be opened.
    static std::optional<OpenFolder> again(const FolderMark& mark);

    // For the host services, which make its handle.
    OpenFolder(std::string path, std::unique_ptr<Handle> handle) noexcept;
    OpenFolder(OpenFolder&&) noexcept;
    OpenFolder& operator=(OpenFolder&&) noexcept;
    ~OpenFolder();

    // Its path, with the trailing separator.
    const std::string& path() const noexcept { return path_; }
    FolderMark mark() const;

    const Handle& handle() const noexcept { return *handle_; }

private:
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

// One folder of a chain, each folder inside the one before it.
struct ChainFolder {
    std::string path;   // the whole path, as a failure names it
    std::string name;   // its name in the folder before it, never empty
    std::string model;  // the folder whose bits it takes when made (createFolder's `model`), or none
};

// Creates one folder; its parent must exist. When `model` names a folder,
// the new one takes its read, write and search bits (and the bit that keeps
// others from deleting what is not theirs, but no bit that acts as its
// owner) less those the umask takes, with owner read, write and search
// added, and is open to no one else until it has them; otherwise (none is
// given, or it is gone) the host's default for a new folder. Throws Failure
// when the folder cannot be created or given its bits.
void createFolder(const std::string& path, const std::string& model = {});

// Creates each missing folder of `folders` by its path, as createFolder
// does, following whatever links the paths pass through. A folder that
// exists in any form (hidden, a drive root, even a plain file) counts as
// present, and so does one that something else makes between the test and
// the creation. Returns whether it created any.
// Throws Failure when a folder cannot be created.
bool createMissingFolders(const std::vector<ChainFolder>& folders);

// What a chain walk leaves: whether it created any folder, and the last
// folder of the chain, open (none where a plain file bears its name).
struct ChainEnd {
    bool created = false;
    std::optional<OpenFolder> folder;
};

// Creates each missing folder of `chain` below the folder `root`, the first
// inside `root`, each further one inside the one before, for a root whose
// folders others may share (a target in /tmp). `root` is reached by its
// path, links and all: it is the caller's choice. Below it the chain is
// walked from each folder to the next, never through a link, so what others
// put in the chain cannot lead it elsewhere; the folders it creates take the
// bits of their models as createFolder gives them, less the umask's. Where a
// folder others may write (group or world write bit, as /tmp) holds the next
// folder of the chain, that folder must be its user's, root's, or that of
// the folder it is in (who can replace it anyway, and who owns every folder
// of a drive that shows one owner for all, as an NFS or SMB share or a FAT
// drive does); someone else's could be read or changed by them. As in
// createMissingFolders, a folder that exists in any form counts as present,
// and one something else makes meanwhile is taken as it is, once it passes
// the same rules. Returns the folder the walk ends in, open; `root` itself
// for an empty chain.
// Throws Failure of kCreatingFolder naming the folder of the chain that
// fails: a link stands in its place ("Is a symbolic link"), it belongs to
// another user in a folder others may write ("Owned by another user, in a
// folder others can write"), what stands before it is no folder, or it
// cannot be created or given its bits. On Windows the chain is created by
// its paths, as in createMissingFolders.
ChainEnd createFolderChainBelow(const std::string& root, const std::vector<ChainFolder>& chain);

// Creates each missing folder along `folder`, an absolute path, each one
// its user's alone (the data folder the program keeps its files in). Throws
// Failure of kCreatingFolder naming the folder that cannot be created.
void createPrivateFolderChain(const std::string& folder);

}  // namespace platform
