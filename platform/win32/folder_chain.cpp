#include "platform/folder_chain.h"

#include <windows.h>

#include "platform/path_rules.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/win32_file.h"

namespace platform {

// Windows holds a folder by its path: a folder in use cannot be replaced by
// a link of another user's without a privilege (see createFolderChainBelow).
class OpenFolder::Handle {};

OpenFolder::OpenFolder(std::string path, std::unique_ptr<Handle> handle) noexcept
    : path_(std::move(path)), handle_(std::move(handle)) {}
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::~OpenFolder() = default;

OpenFolder OpenFolder::atPath(const std::string& path, Operation operation) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) throw lastErrorFailure(operation, path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw systemFailure(operation, ERROR_DIRECTORY, path);
    return OpenFolder(withTrailingSeparator(PathStyle::Windows, path), std::make_unique<Handle>());
}

std::optional<OpenFolder> OpenFolder::again(const FolderMark& mark) { return atPath(mark.path, kCopyingTo); }

FolderMark OpenFolder::mark() const { return {path_}; }

void createFolder(const std::string& path, const std::string&) {
    // Windows keeps no permission bits: a new folder takes the access its
    // parent passes on, as every folder made there does, so the model has
    // nothing to give it.
    if (!CreateDirectoryW(systemPath(path).c_str(), nullptr)) throw lastErrorFailure(kCreatingFolder, path);
}

// By its paths: a symbolic link needs a privilege to make on Windows, and
// each user's temporary folder is the user's own, so the links planted in a
// shared /tmp have no usual counterpart here.
ChainEnd createFolderChainBelow(const std::string& root, const std::vector<ChainFolder>& chain) {
    const bool created = createMissingFolders(chain);
    const std::string& end = chain.empty() ? root : chain.back().path;
    const DWORD attributes = attributesOf(end);
    // A plain file bearing the last folder's name counts as present.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {created, {}};
    return {created, OpenFolder::atPath(end, kCreatingFolder)};
}

// A folder under the user's own application data takes the access its
// parent passes on: the user's alone.
void createPrivateFolderChain(const std::string& folder) {
    for (const std::string& part : folderChain(PathStyle::Windows, folder)) {
        if (!CreateDirectoryW(systemPath(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            throw lastErrorFailure(kCreatingFolder, part);
        }
    }
}

}  // namespace platform
