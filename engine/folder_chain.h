#pragma once

#include <string>

#include "platform/folder_chain.h"
#include "platform/path_rules.h"

namespace engine {

// Creates every missing folder along `path`. A path that exists in any form
// (hidden, a drive root, even a plain file) is left as it is. Returns whether
// it created any, and so the folder at the end of the path, and that folder,
// open as the walk below the target root checked it (none where a plain file
// bears its name), for the copies into it to go through. When `path` is
// the destination folder of the list entry `sourceFolder`, the folders below
// the target root are made as platform::createFolderChainBelow makes them:
// never through a link, none someone else owns accepted where others may
// write, each one it creates with the permission bits of the source folder
// it mirrors. The target root and the folders above it are the user's
// choice: they are created by their paths with the host's default bits, as
// every folder of a path without an entry is.
// Throws Failure when a folder cannot be created or is refused.
platform::ChainEnd CreateFolderChain(platform::PathStyle style, const std::string& path,
                                     const std::string& sourceFolder = {});

}  // namespace engine
