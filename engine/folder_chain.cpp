#include "engine/folder_chain.h"

#include <vector>

#include "platform/folder_chain.h"

namespace engine {

platform::ChainEnd CreateFolderChain(platform::PathStyle style, const std::string& path, const std::string& sourceFolder) {
    std::vector<platform::ChainFolder> toRoot;
    std::vector<platform::ChainFolder> belowRoot;
    for (const std::string& folder : platform::folderChain(style, path)) {
        std::string model = platform::mirroredFolder(style, path, sourceFolder, folder);
        if (model.empty()) {
            toRoot.push_back({folder, {}, {}});
            continue;
        }
        std::string name = folder.substr(folder.rfind(platform::separator(style)) + 1);
        // A doubled or trailing separator names the folder before it again.
        if (!name.empty()) belowRoot.push_back({folder, std::move(name), std::move(model)});
    }
    const bool createdToRoot = platform::createMissingFolders(toRoot);
    // Without a folder of its own above the mirror, the target root is the
    // root of the path.
    const std::string root = toRoot.empty() ? path.substr(0, platform::rootLength(style, path)) : toRoot.back().path;
    platform::ChainEnd end = platform::createFolderChainBelow(root, belowRoot);
    end.created = end.created || createdToRoot;
    return end;
}

}  // namespace engine
