#include "platform/file_ops.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/kept_time.h"
#include "platform/win32/atomic_file_handle.h"
#include "platform/win32/same_bytes.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/win32_file.h"

namespace platform {

namespace {

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& file) {
    return (std::uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow;
}

BY_HANDLE_FILE_INFORMATION informationOf(HANDLE file, Operation operation, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) throw lastErrorFailure(operation, path);
    return info;
}

// Refuses, before any data moves, every target that must not be replaced.
// Returns what stands there to be replaced, if anything.
std::optional<BY_HANDLE_FILE_INFORMATION> checkTarget(const BY_HANDLE_FILE_INFORMATION& source,
                                                      const std::string& target) {
    const DWORD attributes = attributesOf(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
        throw systemFailure(kCopyingTo, error, target);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw systemFailure(kCopyingTo, ERROR_ACCESS_DENIED, target);
    // The system itself would refuse, except where it does not (Wine run as
    // root); a read-only backup is the user's wish to keep it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) throw systemFailure(kCopyingTo, ERROR_ACCESS_DENIED, target);
    FileHandle existing(openOrFail(kCopyingTo, target, FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
    const BY_HANDLE_FILE_INFORMATION info = informationOf(existing.get(), kCopyingTo, target);
    if (sameFile(info, source)) throw Failure(kCopyingTo, ERROR_INVALID_PARAMETER, "Source and target are the same file", target);
    return info;
}

// The source is read from its start, wherever a comparison left it.
void copyContent(HANDLE from, AtomicFile& to, const std::string& source) {
    if (!SetFilePointerEx(from, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) throw lastErrorFailure(kReading, source);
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

// Sets the last-write time `writeTime`, where given, and the attributes
// `attributes`, unless 0, of the open `file`.
void setTimeAndAttributes(HANDLE file, const FILETIME* writeTime, DWORD attributes, const std::string& path) {
    FILE_BASIC_INFO basic{};  // times and attributes left at zero are left as they are
    if (writeTime != nullptr) {
        basic.LastWriteTime.LowPart = writeTime->dwLowDateTime;
        basic.LastWriteTime.HighPart = static_cast<LONG>(writeTime->dwHighDateTime);
    }
    basic.FileAttributes = attributes;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) throw lastErrorFailure(kWriting, path);
}

// The system's times are counts of 100 ns since 1601.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

FileTime fileTimeOf(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return {static_cast<long long>(ticks / kTicksPerSecond), static_cast<long long>(ticks % kTicksPerSecond) * 100};
}

// A copy is a plain file (see AtomicFile), so that listings see it: of the
// attributes a backup may have been given since, these go.
constexpr DWORD kHidingAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The attributes of a backup that has `attributes`, as a copy would leave
// them: those that hide it cleared, the others (the archive bit among them:
// nothing in the file changed) kept.
DWORD plainAttributes(DWORD attributes) {
    constexpr DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
    const DWORD kept = attributes & settable & ~kHidingAttributes;
    return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

// Whether the file at `target`, as `there` describes it, already holds the
// source, open as `from` and as `opened` describes it, by `unchanged`; where
// it does, it is given the last-write time and the attributes a copy would
// have given it, and nothing else is written. The backup is read through a
// handle shared as the source's is, for reading alone, so no program writes
// to either while they are compared.
bool keepHeldBackup(HANDLE from, const BY_HANDLE_FILE_INFORMATION& opened, const BY_HANDLE_FILE_INFORMATION& there,
                    const std::string& source, const std::string& target, UnchangedBy unchanged) {
    if (sizeOf(there) != sizeOf(opened)) return false;
    const bool quick = unchanged == UnchangedBy::SizeAndTime;
    if (quick && !nearTimeOfSource(fileTimeOf(opened.ftLastWriteTime), fileTimeOf(there.ftLastWriteTime))) return false;
    // Any other last-write time is given again, as a copy would give it.
    const bool timeDue = !quick && CompareFileTime(&there.ftLastWriteTime, &opened.ftLastWriteTime) != 0;
    const bool attributesDue = (there.dwFileAttributes & kHidingAttributes) != 0;
    if (quick && !attributesDue) return true;
    const bool setting = timeDue || attributesDue;
    const DWORD access = FILE_READ_ATTRIBUTES | (quick ? 0 : GENERIC_READ) | (setting ? FILE_WRITE_ATTRIBUTES : 0);
    const HANDLE file = CreateFileW(systemPath(target).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A backup this user may not read or set cannot be compared, nor can
        // one that a program holds open for writing (another run's copy in
        // the moment after it takes the name, for one), and one gone since
        // it was looked at is no backup: a copy makes it anew, as it would
        // any other, its replacement waiting out a hold of moments.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_NOT_FOUND) {
            return false;
        }
        throw systemFailure(kReading, error, target);
    }
    FileHandle backup(file);
    // What the name holds now, which no one can write while it is open.
    const BY_HANDLE_FILE_INFORMATION held = informationOf(backup.get(), kReading, target);
    if (sizeOf(held) != sizeOf(opened)) return false;
    if (!quick && !sameBytes(from, source, backup.get(), target, sizeOf(opened))) return false;
    if (setting) {
        setTimeAndAttributes(backup.get(), timeDue ? &opened.ftLastWriteTime : nullptr,
                             attributesDue ? plainAttributes(held.dwFileAttributes) : 0, target);
    }
    backup.close(setting ? kWriting : kReading, target);
    return true;
}

}  // namespace

// Every copy goes to the disk before it takes its name (see below), which
// is more than an early write back asks. No source is waited for: one that
// a program is writing is held open by it, and the open below fails.
void copyFile(const std::string& source, const std::string& target, TargetFolder folder, WriteBack,
              UnchangedBy unchanged, std::chrono::milliseconds) {
    // Shared for reading only: a source that another program is writing is
    // refused (it is "locked"), not copied half-written.
    FileHandle from(openOrFail(kReading, source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN));
    const BY_HANDLE_FILE_INFORMATION info = informationOf(from.get(), kReading, source);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw systemFailure(kReading, ERROR_ACCESS_DENIED, source);
    }
    const std::optional<BY_HANDLE_FILE_INFORMATION> earlier =
        folder == TargetFolder::JustCreated ? std::nullopt : checkTarget(info, target);
    if (earlier && keepHeldBackup(from.get(), info, *earlier, source, target, unchanged)) return;
    const bool newName = !earlier;
    AtomicFile copy(target, newName ? AtomicFile::Expected::NewName : AtomicFile::Expected::Replacing);
    copyContent(from.get(), copy, source);
    setTimeAndAttributes(copy.handle().descriptor(), &info.ftLastWriteTime, 0, target);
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
