#pragma once

#include <optional>
#include <string>
#include <vector>

namespace unattended {

// What the program's arguments ask for.
enum class Request {
    Windows,  // no arguments: the program's windows
    Backup,   // --backup [--all-file-types]: one run of the saved selection
    Help,     // --help
    Version,  // --version
    Invalid,  // anything else; `problem` says what is wrong
};

struct CommandLine {
    Request request = Request::Windows;
    bool allFileTypes = false;
    std::string problem;
};

// Reads the arguments that follow the program's name. Never throws.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: how to call the program and what --backup's exit
// status means.
std::string usageText();

// The line --version prints.
std::string versionText();

// The program's command line as main receives it. Carries out every request
// but Windows, which is left to the caller (nullopt), and returns the exit
// status. A backup uses the host's services (thisHost) and writes to the
// standard output and error; nothing of a display is touched.
std::optional<int> runCommandLine(int argc, char* argv[]);

}  // namespace unattended
