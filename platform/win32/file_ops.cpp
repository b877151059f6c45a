#include "platform/file_ops.h"

#include <windows.h>

#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/win32/atomic_file_handle.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/win32_file.h"

namespace platform {

namespace {

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Refuses, before any data moves, every target that must not be replaced.
// Returns whether there is a target to replace.
bool checkTarget(const BY_HANDLE_FILE_INFORMATION& source, const std::string& target) {
    const DWORD attributes = attributesOf(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return false;
        throw systemFailure(kCopyingTo, error, target);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw systemFailure(kCopyingTo, ERROR_ACCESS_DENIED, target);
    // The system itself would refuse, except where it does not (Wine run as
    // root); a read-only backup is the user's wish to keep it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) throw systemFailure(kCopyingTo, ERROR_ACCESS_DENIED, target);
    FileHandle existing(openOrFail(kCopyingTo, target, FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(existing.get(), &info)) throw lastErrorFailure(kCopyingTo, target);
    if (sameFile(info, source)) throw Failure(kCopyingTo, ERROR_INVALID_PARAMETER, "Source and target are the same file", target);
    return true;
}

void copyContent(HANDLE from, AtomicFile& to, const std::string& source) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            throw lastErrorFailure(kReading, source);
        }
        if (got == 0) return;
        to.write(buffer.data(), got);
    }
}

void keepWriteTime(AtomicFile& copy, const BY_HANDLE_FILE_INFORMATION& source) {
    FILE_BASIC_INFO basic{};  // times and attributes left at zero are left as they are
    basic.LastWriteTime.LowPart = source.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(source.ftLastWriteTime.dwHighDateTime);
    if (!SetFileInformationByHandle(copy.handle().descriptor(), FileBasicInfo, &basic, sizeof basic)) {
        throw lastErrorFailure(kWriting, copy.target());
    }
}

}  // namespace

// Every copy goes to the disk before it takes its name (see below), which
// is more than an early write back asks. A backup that holds the source
// already is written anew all the same: nothing here compares it yet. No
// source is waited for: one that a program is writing is held open by it,
// and the open below fails.
void copyFile(const std::string& source, const std::string& target, TargetFolder folder, WriteBack, UnchangedBy,
              std::chrono::milliseconds) {
    // Shared for reading only: a source that another program is writing is
    // refused (it is "locked"), not copied half-written.
    FileHandle from(openOrFail(kReading, source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(from.get(), &info)) throw lastErrorFailure(kReading, source);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw systemFailure(kReading, ERROR_ACCESS_DENIED, source);
    }
    const bool newName = folder == TargetFolder::JustCreated || !checkTarget(info, target);
    AtomicFile copy(target, newName ? AtomicFile::Expected::NewName : AtomicFile::Expected::Replacing);
    copyContent(from.get(), copy, source);
    keepWriteTime(copy, info);
    // A volume's flush needs administrator rights, so each copy goes to the
    // disk by itself before it takes the name.
    copy.sync();
    if (newName) {
        if (copy.commitAsNewName()) return;
        // A name turned up meanwhile, or was there after all in a folder the
        // run has just made: it passes the same checks before the copy
        // replaces it.
        checkTarget(info, target);
    }
    if (folder.keep() != nullptr) (*folder.keep())(target, folder.open());
    copy.commitReplacing();
}

// Nothing is refused here that is remembered.
void forgetCopyRefusals() {}

bool pathExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

void deleteFile(const std::string& path) {
    if (!DeleteFileW(systemPath(path).c_str())) throw lastErrorFailure(kDeleting, path);
}

void flushFileSystem(const std::string& path) {
    // Each copy was flushed as it was made; what is left is to tell whether
    // the target is still there to hold them.
    if (!pathExists(path)) throw lastErrorFailure(kFlushing, path);
}

}  // namespace platform
