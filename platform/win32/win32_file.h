#pragma once

// Internal to the Win32 host services: paths in the system's long form, open
// file handles and complete reads and writes.

#include <windows.h>

#include <string>

#include "platform/failure.h"

namespace platform {

// `path` (UTF-8) as the wide calls take it: made absolute and put in the
// "\\?\" form, which lifts the MAX_PATH limit of 260 characters. That form
// takes every character literally, so the path is first normalised the way
// the system would ("/" becomes "\", doubled separators and "." parts go).
std::wstring systemPath(const std::string& path);

// Owns a file handle. close() reports a failed close; the destructor closes
// quietly, since it only runs on a path whose failure is already being
// reported.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const noexcept { return handle_; }
    // Throws Failure of `operation` naming `path` when the close fails.
    void close(Operation operation, const std::string& path);
    // Closes without a report, on a path that already reports a failure or
    // discards the file.
    void closeQuietly() noexcept;

private:
    HANDLE handle_;
};

// Owns a search handle of FindFirstFileExW.
class SearchHandle {
public:
    explicit SearchHandle(HANDLE search) noexcept : search_(search) {}
    ~SearchHandle() { FindClose(search_); }
    SearchHandle(const SearchHandle&) = delete;
    SearchHandle& operator=(const SearchHandle&) = delete;

private:
    HANDLE search_;
};

// CreateFileW on systemPath(path) for `operation`; throws Failure naming
// `path` when it fails.
HANDLE openOrFail(Operation operation, const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Writes all `size` bytes; throws Failure naming `path` on an error or a
// write that makes no progress.
void writeAll(HANDLE file, const char* data, std::size_t size, const std::string& path);

// Reads the whole rest of the file; throws Failure naming `path`.
std::string readAll(HANDLE file, const std::string& path);

// The attributes of `path`, or INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD attributesOf(const std::string& path);

}  // namespace platform
