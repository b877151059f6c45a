/*
 * Turns Win32 error codes into Failure objects: lastErrorFailure picks up the calling thread's
 * last error and hands it to systemFailure, which pairs the number with the text from
 * systemMessage.
 */
#include "platform/win32/system_failure.h"

#include <windows.h>

#include "platform/win32/text_encoding.h"

namespace platform {

std::string systemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "System error " + std::to_string(code);
    std::wstring text(buffer, length);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER made the system allocate this text, so it is released here,
    // once the string holds its own copy.
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return utf8FromWide(text);
}

Failure systemFailure(Operation operation, unsigned long code, std::string path) {
    return Failure(operation, static_cast<int>(code), systemMessage(code), std::move(path));
}

Failure lastErrorFailure(Operation operation, std::string path) {
    return systemFailure(operation, GetLastError(), std::move(path));
}

}  // namespace platform
