#include "platform/atomic_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/temporary_name.h"
#include "platform/win32/atomic_file_handle.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_file.h"

// Windows has no unnamed files: every temporary is a named one. Its writer's
// open handle is its lock; the system closes it when the writer ends in any
// way, and only then can a later run open the file unshared and remove it.

namespace platform {

namespace {

// A temporary under a fresh name, hidden, so that no listing shows it. It
// is shared for reading: its handle stays open for a moment after it takes
// the target's name, and a program reading that name meanwhile must not be
// refused. A run clearing stale temporaries opens them unshared, which any
// open handle still refuses.
std::unique_ptr<AtomicFile::Handle> openTemporary(const std::string& target) {
    const std::string folder = folderOf(PathStyle::Windows, target);
    for (;;) {
        std::string path = folder + uniqueTemporaryName();
        const HANDLE file = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) return std::make_unique<AtomicFile::Handle>(file, std::move(path));
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) throw systemFailure(kWriting, error, target);
    }
}

// The finished file is a plain one, whatever it was while it was written, so
// that listings see it and the next backup can replace it.
void makePlain(HANDLE file, const std::string& target) {
    FILE_BASIC_INFO basic{};  // times left at zero are left as they are
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) throw lastErrorFailure(kWriting, target);
}

// The system refuses to replace a file that anyone holds open: a program
// reading it, an indexer, or another writer whose own replacement of it is
// closing. Such holds last moments, so a refused move is tried again for
// about two seconds before it fails.
bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags) {
    DWORD wait = 1;
    for (DWORD waited = 0;; waited += wait, wait = std::min<DWORD>(wait * 2, 100)) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!held || (flags & MOVEFILE_REPLACE_EXISTING) == 0 || waited >= 2000) {
            SetLastError(error);
            return false;
        }
        Sleep(wait);
    }
}

}  // namespace

// The handle stays open meanwhile, so no run takes the finished file for a
// killed writer's.
bool AtomicFile::Handle::moveTo(const std::string& target, bool replace) {
    makePlain(file_.get(), target);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!moveFile(systemPath(name_), systemPath(target), flags)) {
        const DWORD error = GetLastError();
        // The caller commits again or discards the file at once, so it
        // need not be hidden again meanwhile.
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return false;
        throw systemFailure(kWriting, error, target);
    }
    name_.clear();
    // The data went to the disk with the flush; a failed close after the
    // rename is still reported, not passed over.
    file_.close(kWriting, target);
    return true;
}

AtomicFile::Handle::~Handle() {
    if (name_.empty()) return;
    file_.closeQuietly();
    DeleteFileW(systemPath(name_).c_str());  // a run clearing stale temporaries may have been first
}

// Windows keeps no permission bits: the file takes the access its folder
// passes on, as any file made there does, so the bits have nothing to set.
// An open folder is its path there (see OpenFolder).
AtomicFile::AtomicFile(std::string target, Expected, std::optional<unsigned>, const OpenFolder*)
    : target_(std::move(target)), handle_(openTemporary(target_)) {}

AtomicFile::~AtomicFile() = default;

void AtomicFile::write(const char* data, std::size_t size) { writeAll(handle_->file_.get(), data, size, target_); }

void AtomicFile::setPermissions(unsigned) {}

void AtomicFile::sync() {
    if (!FlushFileBuffers(handle_->file_.get())) throw lastErrorFailure(kWriting, target_);
}

bool AtomicFile::commitAsNewName() { return handle_->moveTo(target_, false); }

void AtomicFile::commitReplacing() { handle_->moveTo(target_, true); }

void removeStaleTemporaries(const std::string& folder) {
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        throw systemFailure(kListingFolder, error, folder);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw systemFailure(kListingFolder, ERROR_DIRECTORY, folder);
    const std::string prefix = folder.empty() || (folder.back() != '\\' && folder.back() != '/') ? folder + '\\' : folder;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileExW((systemPath(prefix) + L"*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) throw lastErrorFailure(kListingFolder, folder);
    const SearchHandle closer(search);
    do {
        const std::string name = utf8FromWide(entry.cFileName);
        if (!isTemporaryName(name) || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::string path = prefix + name;
        // Opened unshared only where no writer holds it; closing it removes it.
        const HANDLE stale = CreateFileW(systemPath(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (stale == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A live writer's, or committed or discarded meanwhile.
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_NOT_FOUND) continue;
            throw systemFailure(kDeleting, error, path);
        }
        FileHandle(stale).close(kDeleting, path);
    } while (FindNextFileW(search, &entry));
    if (GetLastError() != ERROR_NO_MORE_FILES) throw lastErrorFailure(kListingFolder, folder);
}

void removeStaleTemporaries(const OpenFolder& folder) { removeStaleTemporaries(folder.path()); }

// Every Windows file system the program writes to moves a file to a new
// name without replacing (MoveFileExW without REPLACE_EXISTING), so nothing
// is refused and nothing is remembered.
void forgetPlacementRefusals() {}

}  // namespace platform
