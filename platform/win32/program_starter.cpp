#include "platform/program_starter.h"

#include <windows.h>

#include "platform/failure.h"
#include "platform/win32/command_line.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"

namespace platform {

namespace {

class Win32ProgramStarter final : public ProgramStarter {
public:
    void start(const std::vector<std::string>& arguments) override {
        if (arguments.empty()) throw Failure(kStarting, ERROR_INVALID_PARAMETER, "No program to start", "");
        // The system hands a program one command line, which it splits
        // itself: each argument quoted by those rules, never by a shell.
        std::wstring line = wideFromUtf8(commandLine(arguments));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION started{};
        // No handle is inherited, the program folder's lock among them.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started)) {
            throw lastErrorFailure(kStarting, arguments[0]);
        }
        // Nothing waits for it: the system keeps no trace of it once these go.
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
};

}  // namespace

ProgramStarter& hostProgramStarter() {
    static Win32ProgramStarter starter;
    return starter;
}

}  // namespace platform
