#include "platform/folder_chain.h"

namespace platform {

// By its paths: a symbolic link needs a privilege to make on Windows, and
// each user's temporary folder is the user's own, so the links planted in a
// shared /tmp have no usual counterpart here.
bool createFolderChainBelow(const std::string&, const std::vector<ChainFolder>& chain) {
    return createMissingFolders(chain);
}

}  // namespace platform
