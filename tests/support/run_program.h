#pragma once

#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
    int exitCode;  // or 128 + the signal that ended the program
    std::string out;
    std::string err;
};

// Runs `arguments` (the first names the program) to its end, with this
// process's environment less the variables named in `unset`, and gathers
// what it wrote to its standard output and error.
ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& unset = {});

}  // namespace test_support
