#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/program_folder.h"
#include "platform/win32/command_line.h"
#include "platform/win32/text_encoding.h"

namespace win32_test {

// child_program.exe, beside the test program, started with `arguments` (see
// child_program.cpp). Ended with TerminateProcess, as a killed program ends:
// nothing of it runs after, and the system closes its handles.
class ChildProgram {
public:
    explicit ChildProgram(const std::vector<std::string>& arguments) {
        std::vector<std::string> line{platform::programFile(platform::programFolder(), "child_program.exe")};
        line.insert(line.end(), arguments.begin(), arguments.end());
        std::wstring wide = platform::wideFromUtf8(platform::commandLine(line));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child_);
        EXPECT_TRUE(started_) << "child_program.exe not started";
    }
    ~ChildProgram() { end(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    void end() {
        if (!started_) return;
        started_ = false;
        TerminateProcess(child_.hProcess, 9);
        WaitForSingleObject(child_.hProcess, INFINITE);
        CloseHandle(child_.hThread);
        CloseHandle(child_.hProcess);
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION child_{};
};

}  // namespace win32_test
