#pragma once

// Internal to the host services: the bits of a folder made after a model,
// as createFolder gives them.

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The permission bits of `model` where it names a folder; none where no
// model is given or it is no folder (gone, for one): the new folder then
// takes the host's default.
std::optional<mode_t> modelBits(const std::string& model);

// The mode to make a folder with: its owner's alone while the model's bits
// are still to come, so no one else can enter it meanwhile; else the
// host's default.
mode_t folderCreationMode(const std::optional<mode_t>& model) noexcept;

// Gives the folder just made, open as `folder` (for reading), the bits of
// its model, less the umask's, with owner read, write and search added.
// Throws Failure of kCreatingFolder naming `path` when they cannot be set
// where the file system keeps bits.
void giveModelBits(int folder, mode_t model, const std::string& path);

}  // namespace platform
