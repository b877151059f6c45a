#include "platform/folder_chain.h"

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"

namespace platform {

OpenFolder OpenFolder::holding(const std::string& path, Operation operation) {
    try {
        return atPath(folderOf(hostStyle(), path), operation);
    } catch (const Failure& failure) {
        throw Failure(operation, failure.number(), failure.description(), path);
    }
}

bool createMissingFolders(const std::vector<ChainFolder>& folders) {
    bool created = false;
    for (const ChainFolder& folder : folders) {
        if (pathExists(folder.path)) continue;
        try {
            createFolder(folder.path, folder.model);
            created = true;
        } catch (const Failure& failure) {
            // Something else made it between the test and the creation; it
            // is there now, which is all the chain needs.
            if (!meansNameTaken(failure)) throw;
        }
    }
    return created;
}

}  // namespace platform
