#pragma once

#include <string>

namespace platform {

// Copies the plain file `source` to `target`, creating or replacing it.
// The copy gets the source's modification time and is written as an
// AtomicFile: it takes the target's name only when complete, as a new name
// where there is none (never replacing one that turns up meanwhile before it
// is checked) or by a rename over an earlier target. So a failed or
// interrupted copy never leaves a partial file under the name, an earlier
// target stays as it was, and copies by other programs into the same folder
// never mix with it.
// Throws Failure when the source is missing or unreadable, the target is a
// folder, the target is read-only (no owner write bit; refused even for
// root), the target is the source itself, or any write, close or rename
// fails (a full disk, a file size limit). No temporary file is left behind
// on failure.
//
// `folder` says what the caller knows of the target's folder: in one it has
// just created, there is no earlier target to check, so the copy goes
// straight to a new name; should a name be there after all, it is checked
// as always before anything replaces it.
//
// `writeBack` says when the copy's data starts on its way to the device:
// with the caller's later flush of the file system alone (WithFlush), or
// asked of the host as soon as the copy is complete (Early), so that while
// other copies go on the later flush finds most of it written. Early is a
// request, never a promise: only the flush makes the copy durable. It fails
// the copy when the host already knows the data cannot be written (an I/O
// error, a full device), and is skipped where the host cannot start a write
// back on its own.
enum class TargetFolder { MayHoldTarget, JustCreated };
enum class WriteBack { WithFlush, Early };
void copyFile(const std::string& source, const std::string& target,
              TargetFolder folder = TargetFolder::MayHoldTarget, WriteBack writeBack = WriteBack::WithFlush);

// Whether anything (file, folder, device) exists at `path`, hidden or not.
bool pathExists(const std::string& path);

// Creates one folder; its parent must exist. Throws Failure.
void createFolder(const std::string& path);

// Deletes a file. Throws Failure.
void deleteFile(const std::string& path);

// Flushes the file system that holds `path` to its device. Throws Failure.
void flushFileSystem(const std::string& path);

}  // namespace platform
