#include "platform/host.h"

#include <windows.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/win32/command_line.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"

namespace platform {

namespace {

class Win32ProgramStarter final : public ProgramStarter {
public:
    void start(const std::vector<std::string>& arguments) override {
        if (arguments.empty()) throw Failure(ERROR_INVALID_PARAMETER, "No program to start", "");
        std::wstring line = wideFromUtf8(commandLine(arguments));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION started{};
        // No handle is inherited, the program folder's lock among them.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started)) {
            throw lastErrorFailure(arguments[0]);
        }
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
};

// A system call that fills a wide buffer and answers with the length it
// needed when the buffer was too small.
template <class Fill>
std::wstring filledBuffer(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(std::max<std::size_t>(length + 1, buffer.size() * 2));
    }
}

}  // namespace

std::string programFolder() {
    // The module's path is cut to the buffer's size without an error on
    // older systems, so a full buffer is always taken as too small.
    const std::wstring path = filledBuffer([](wchar_t* buffer, DWORD size) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer, size);
        return length >= size ? size : length;
    });
    if (path.empty()) throw lastErrorFailure("the program's executable");
    const std::size_t cut = path.find_last_of(L"\\/");
    return utf8FromWide(cut == std::wstring::npos ? path : path.substr(0, cut));
}

std::string currentFolder() {
    const std::wstring folder = filledBuffer([](wchar_t* buffer, DWORD size) {
        return GetCurrentDirectoryW(size, buffer);
    });
    if (folder.empty()) throw lastErrorFailure(".");
    return utf8FromWide(folder);
}

std::string timeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::tm local{};
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    return formatTimeStamp(local);
}

ProgramStarter& hostProgramStarter() {
    static Win32ProgramStarter starter;
    return starter;
}

}  // namespace platform
