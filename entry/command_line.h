#pragma once

#include <optional>
#include <string>
#include <vector>

namespace entry {

// What the program's arguments ask for, for both of its entries: the window
// program and the one without windows.
enum class Request {
    OpenWindow,  // no argument of the program's own: its window, with what Qt takes
    Backup,   // --backup [--all-file-types] [--quick]: one run of the saved selection
    Help,     // --help
    Version,  // --version
    Invalid,  // anything else; `problem` says what is wrong
};

struct CommandLine {
    Request request = Request::OpenWindow;
    bool allFileTypes = false;
    bool quick = false;
    std::string problem;
};

// Reads the arguments that follow the program's name. Arguments of two
// dashes are the program's own; where there are none, the rest (of one dash,
// Qt's) are for the window. Never throws.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: how to call the program and what --backup's exit
// status means.
std::string usageText();

// The line --version prints.
std::string versionText();

// The program's command line as main receives it. Carries out every request
// but OpenWindow, which is left to the caller (nullopt), and returns the exit
// status. A backup uses the host's services (thisHost) and writes to the
// standard output and error; nothing of a display is touched.
std::optional<int> runCommandLine(int argc, char* argv[]);

}  // namespace entry
