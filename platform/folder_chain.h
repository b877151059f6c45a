#pragma once

#include <string>
#include <vector>

namespace platform {

// One folder of a chain, each folder inside the one before it.
struct ChainFolder {
    std::string path;   // the whole path, as a failure names it
    std::string name;   // its name in the folder before it, never empty
    std::string model;  // the folder whose bits it takes when made (createFolder's `model`), or none
};

// Creates each missing folder of `folders` by its path, as createFolder
// does, following whatever links the paths pass through. A folder that
// exists in any form (hidden, a drive root, even a plain file) counts as
// present, and so does one that something else makes between the test and
// the creation. Returns whether it created any.
// Throws Failure when a folder cannot be created.
bool createMissingFolders(const std::vector<ChainFolder>& folders);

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
// the same rules. Returns whether it created any.
// Throws Failure of kCreatingFolder naming the folder of the chain that
// fails: a link stands in its place ("Is a symbolic link"), it belongs to
// another user in a folder others may write ("Owned by another user, in a
// folder others can write"), what stands before it is no folder, or it
// cannot be created or given its bits. On Windows the chain is created by
// its paths, as in createMissingFolders.
bool createFolderChainBelow(const std::string& root, const std::vector<ChainFolder>& chain);

}  // namespace platform
