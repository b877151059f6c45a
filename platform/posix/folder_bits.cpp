#include "platform/posix/folder_bits.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/posix/descriptor.h"

namespace platform {

std::optional<mode_t> modelBits(const std::string& model) {
    struct stat st {};
    if (model.empty() || ::stat(model.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

mode_t folderCreationMode(const std::optional<mode_t>& model) noexcept { return model ? S_IRWXU : 0777; }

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

}  // namespace platform
