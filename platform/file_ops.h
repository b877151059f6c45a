#pragma once

#include <string>

namespace platform {

// Copies the plain file `source` to `target`, creating or replacing it.
// The copy is written to a hidden temporary file in the target's folder and
// renamed over the target only when complete, with the source's modification
// time, so a failed or interrupted copy leaves an earlier target as it was.
// Throws Failure when the source is missing or unreadable, the target is a
// folder, the target is read-only (no owner write bit; refused even for
// root), the target is the source itself, or any write, close or rename
// fails (a full disk, a file size limit). No temporary file is left behind
// on failure.
void copyFile(const std::string& source, const std::string& target);

// The name of the temporary file copyFile writes in a target folder. Fixed,
// so that a copy killed midway leaves at most one per folder, which the next
// copy into that folder replaces.
const char* copyTemporaryName() noexcept;

// Removes the temporary file that a killed copy may have left in `folder`.
// Nothing happens when there is none. Throws Failure when it cannot be
// removed.
void removeCopyTemporary(const std::string& folder);

// Whether anything (file, folder, device) exists at `path`, hidden or not.
bool pathExists(const std::string& path);

// Creates one folder; its parent must exist. Throws Failure.
void createFolder(const std::string& path);

// Deletes a file. Throws Failure.
void deleteFile(const std::string& path);

// Flushes the file system that holds `path` to its device. Throws Failure.
void flushFileSystem(const std::string& path);

}  // namespace platform
