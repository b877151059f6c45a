/*
 * Starts reliability_child.exe and holds the constructor until the child signals that it is ready
 * or exits. Parent and child meet through named events, whose names travel on the command line
 * because no handles are inherited.
 */
#include "tests/reliability/win32/child_process.h"

#include <atomic>
#include <stdexcept>

#include "platform/program_folder.h"
#include "platform/win32/command_line.h"
#include "platform/win32/text_encoding.h"

namespace reliability {

std::vector<std::string> selectionNamed(const std::string& name) {
    std::vector<std::string> folders;
    for (int i = 0; i < 2000; ++i) folders.push_back("C:\\jobs\\" + name + "\\" + std::to_string(i));
    return folders;
}

NamedEvent::NamedEvent() {
    static std::atomic<int> count{0};
    // The process id separates test processes running at once, and the counter separates events
    // within one process.
    name_ = "drawing-backup-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    // Manual reset: once set, the event stays set and releases every waiter.
    event_ = CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
    if (event_ == nullptr) throw std::runtime_error("CreateEvent failed");
}

NamedEvent::~NamedEvent() { CloseHandle(event_); }

ChildProcess::ChildProcess(const std::string& task, std::vector<std::string> arguments, std::size_t readyAt,
                           const NamedEvent* gate) {
    const NamedEvent ready;
    // The position counts within the caller's arguments, before the program and task go in front:
    // {a, b} with readyAt 1 becomes {program, task, a, ready, gate, b}.
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(readyAt), {ready.name(), gate ? gate->name() : "-"});
    arguments.insert(arguments.begin(), {platform::programFile(platform::programFolder(), "reliability_child.exe"), task});
    std::wstring line = platform::wideFromUtf8(platform::commandLine(arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child_)) {
        throw std::runtime_error("reliability_child.exe not started");
    }
    const HANDLE either[] = {ready.handle(), child_.hProcess};
    // If both are signalled the lower index wins, so a child that got ready and exited at once
    // still counts as started.
    if (WaitForMultipleObjects(2, either, FALSE, INFINITE) != WAIT_OBJECT_0) {
        end();
        throw std::runtime_error("reliability_child.exe ended before it was ready");
    }
}

ChildProcess::~ChildProcess() {
    end();
    CloseHandle(child_.hThread);
    CloseHandle(child_.hProcess);
}

DWORD ChildProcess::end() {
    // A child that has exited keeps its own code: the call then fails.
    TerminateProcess(child_.hProcess, kEnded);
    return wait();
}

DWORD ChildProcess::wait() {
    WaitForSingleObject(child_.hProcess, INFINITE);
    DWORD code = kEnded;
    GetExitCodeProcess(child_.hProcess, &code);
    return code;
}

}  // namespace reliability
