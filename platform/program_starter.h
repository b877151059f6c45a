#pragma once

#include <string>
#include <vector>

namespace platform {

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
