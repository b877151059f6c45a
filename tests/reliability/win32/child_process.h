#pragma once

// The Windows reliability tests' children: reliability_child.exe, beside the
// test program, started with a task (see reliability_child.cpp) and ended
// from outside with TerminateProcess.

#include <windows.h>

#include <string>
#include <vector>

namespace reliability {

// The 2000 folders of the selection a saving child saves under `name`.
std::vector<std::string> selectionNamed(const std::string& name);

// A named manual-reset event of the test's own, for a child to open by name.
class NamedEvent {
public:
    NamedEvent();
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    const std::string& name() const { return name_; }
    HANDLE handle() const { return event_; }

private:
    std::string name_;
    HANDLE event_;
};

class ChildProcess {
public:
    // Exit code of a child ended from outside.
    static constexpr DWORD kEnded = 9;

    // Starts reliability_child.exe `task` `arguments`, where the child's
    // READY and GATE arguments stand at `readyAt` (the gate's name, or "-",
    // after it), and returns once the child has set READY: it then waits at
    // the gate, if any, or starts its work. Throws std::runtime_error when it
    // does not start or ends first.
    ChildProcess(const std::string& task, std::vector<std::string> arguments, std::size_t readyAt,
                 const NamedEvent* gate);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Ends the child if it still runs; then, and in wait(), its exit code.
    DWORD end();
    DWORD wait();
    HANDLE handle() const { return child_.hProcess; }

private:
    PROCESS_INFORMATION child_{};
};

}  // namespace reliability
