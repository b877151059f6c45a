#include "platform/file_ops.h"

#include <windows.h>

#include <vector>

#include "platform/failure.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/win32_file.h"

namespace platform {

namespace {

constexpr const char* kCopyTemporary = ".backup-copy.partial";

std::string folderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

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
        throw systemFailure(error, target);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw systemFailure(ERROR_ACCESS_DENIED, target);
    // The system itself would refuse, except where it does not (Wine run as
    // root); a read-only backup is the user's wish to keep it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) throw systemFailure(ERROR_ACCESS_DENIED, target);
    FileHandle existing(openOrFail(target, FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(existing.get(), &info)) throw lastErrorFailure(target);
    if (sameFile(info, source)) throw Failure(ERROR_INVALID_PARAMETER, "Source and target are the same file", target);
    return true;
}

void copyContent(HANDLE from, HANDLE to, const std::string& source, const std::string& temporary) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            throw lastErrorFailure(source);
        }
        if (got == 0) return;
        writeAll(to, buffer.data(), got, temporary);
    }
}

// The copy's data, write time and attributes, then its flush: a volume's
// flush needs administrator rights, so each file goes to the disk by itself.
// The temporary is hidden while it is written; the finished copy is a plain
// file whatever the source's attributes, so the next backup can replace it.
void writeTemporary(HANDLE from, const BY_HANDLE_FILE_INFORMATION& source, const std::string& sourcePath,
                    const std::string& temporary) {
    FileHandle to(openOrFail(temporary, GENERIC_WRITE, 0, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN));
    copyContent(from, to.get(), sourcePath, temporary);
    FILE_BASIC_INFO basic{};
    basic.LastWriteTime.LowPart = source.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(source.ftLastWriteTime.dwHighDateTime);
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(to.get(), FileBasicInfo, &basic, sizeof basic)) {
        throw lastErrorFailure(temporary);
    }
    if (!FlushFileBuffers(to.get())) throw lastErrorFailure(temporary);
    to.close(temporary);
}

}  // namespace

const char* copyTemporaryName() noexcept { return kCopyTemporary; }

void copyFile(const std::string& source, const std::string& target, TargetFolder folder) {
    FileHandle from(openOrFail(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(from.get(), &info)) throw lastErrorFailure(source);
    bool replace = folder == TargetFolder::MayHoldTarget && checkTarget(info, target);
    const std::string temporary = folderOf(target) + kCopyTemporary;
    try {
        writeTemporary(from.get(), info, source, temporary);
        if (!replace) {
            // The name appears only now, complete; a name that turned up
            // meanwhile is checked like any earlier target.
            try {
                moveOrFail(temporary, target, false);
                return;
            } catch (const Failure& failure) {
                if (!meansNameTaken(failure)) throw;
            }
            checkTarget(info, target);
        }
        moveOrFail(temporary, target, true);
    } catch (const Failure&) {
        DeleteFileW(systemPath(temporary).c_str());  // the earlier backup stands; the partial copy must not
        throw;
    }
}

void removeCopyTemporary(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += kCopyTemporary;
    if (!DeleteFileW(systemPath(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw lastErrorFailure(path);
    }
}

bool pathExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

void createFolder(const std::string& path) {
    if (!CreateDirectoryW(systemPath(path).c_str(), nullptr)) throw lastErrorFailure(path);
}

void deleteFile(const std::string& path) {
    if (!DeleteFileW(systemPath(path).c_str())) throw lastErrorFailure(path);
}

void flushFileSystem(const std::string& path) {
    // Each copy was flushed as it was made (a volume's flush needs
    // administrator rights); what is left is to tell whether the target is
    // still there to hold them.
    if (!pathExists(path)) throw lastErrorFailure(path);
}

}  // namespace platform
