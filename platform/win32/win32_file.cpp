/*
 * Puts paths into the system's long form and runs whole-file reads and writes on raw handles.
 * Opening and attribute queries go through systemPath, while the read and write loops work on a
 * handle already open and take the path just to name it in a failure. openOrFail returns a bare
 * handle, so its caller must see that it is closed, for which FileHandle serves.
 */
#include "platform/win32/win32_file.h"

#include <algorithm>

#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"

namespace platform {

std::wstring systemPath(const std::string& path) {
    std::wstring wide = wideFromUtf8(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.empty()) return wide;
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the call returns the length without the terminator; when the buffer is too small,
    // the size needed with it. A 300-character result returns 301, the buffer grows to 301, and
    // the second call returns 300.
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // A name the system cannot make absolute is passed on as it stands, so
    // the call that uses it reports the failure.
    if (length == 0 || length >= full.size()) return wide;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
    return full;
}

FileHandle::~FileHandle() { closeQuietly(); }

void FileHandle::closeQuietly() noexcept {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

void FileHandle::close(Operation operation, const std::string& path) {
    const HANDLE handle = handle_;
    // Cleared before the close, so the destructor does not close the same handle again when this
    // throws.
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) throw lastErrorFailure(operation, path);
}

HANDLE openOrFail(Operation operation, const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags) {
    const HANDLE file = CreateFileW(systemPath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw lastErrorFailure(operation, path);
    return file;
}

void writeAll(HANDLE file, const char* data, std::size_t size, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        // WriteFile takes a 32-bit count, so 3 GiB goes out as three writes of 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data + done, chunk, &written, nullptr)) throw lastErrorFailure(kWriting, path);
        if (written == 0) throw systemFailure(kWriting, ERROR_WRITE_FAULT, path);
        done += written;
    }
}

std::string readAll(HANDLE file, const std::string& path) {
    std::string text;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) throw lastErrorFailure(kReading, path);
        if (got == 0) return text;
        text.append(buffer, got);
    }
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(systemPath(path).c_str()); }

}  // namespace platform
