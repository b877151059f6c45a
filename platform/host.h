#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace platform {

// The folder of the running executable, without a trailing separator.
// Throws Failure when the host cannot tell it.
std::string programFolder();

// The folder current for the process.
std::string currentFolder();

// "mm-dd-yyyy hh.mm" for a broken-down local time.
std::string formatTimeStamp(const std::tm& local);

// The time stamp for now, in local time.
std::string timeStamp();

// Starts a program with `arguments` (the first is the program, searched on
// PATH), never through a shell, and returns at once without waiting for it.
// Throws Failure when it cannot be started.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual void start(const std::vector<std::string>& arguments) = 0;
};

// The host's starter; the started program is reaped when it ends.
ProgramStarter& hostProgramStarter();

}  // namespace platform
