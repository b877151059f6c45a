#include "tests/support/run_program.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "platform/win32/command_line.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

// An output file the program inherits as its standard output or error.
HANDLE inheritableOutput(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = CreateFileW(hostPath(path).wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
    return file;
}

// This process's environment block less the variables named in `unset`,
// whose names are compared without regard to case, as Windows compares them.
std::wstring environmentWithout(const std::vector<std::string>& unset) {
    std::wstring block;
    wchar_t* const all = GetEnvironmentStringsW();
    for (const wchar_t* entry = all; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // A name may begin with "=" (the current folder of a drive).
        std::wstring name(text.substr(0, text.find(L'=', 1)));
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towupper(c); });
        const bool dropped = std::any_of(unset.begin(), unset.end(), [&](const std::string& variable) {
            std::wstring wide = platform::wideFromUtf8(variable);
            std::transform(wide.begin(), wide.end(), wide.begin(), [](wchar_t c) { return std::towupper(c); });
            return wide == name;
        });
        if (!dropped) block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(all);
    block.push_back(L'\0');
    return block;
}

// The C runtime's text mode ends each line the program writes with CR LF.
std::string withLineFeeds(std::string text) {
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& unset) {
    // Files rather than pipes: nothing to drain while the program runs.
    const TempDir outputs;
    const std::string outPath = outputs / "out";
    const std::string errPath = outputs / "err";
    std::wstring line = platform::wideFromUtf8(platform::commandLine(arguments));
    std::wstring environment = environmentWithout(unset);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = inheritableOutput(outPath);
    startup.hStdError = inheritableOutput(errPath);
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                        environment.data(), nullptr, &startup, &child);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) throw std::runtime_error("cannot start " + arguments[0]);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return {static_cast<int>(code), withLineFeeds(readFile(outPath)), withLineFeeds(readFile(errPath))};
}

}  // namespace test_support
