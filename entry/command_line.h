#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/path_rules.h"

namespace entry {

// What the program's arguments ask for, for both of its entries: the window
// program and the one without windows.
enum class Request {
    OpenWindow,  // no argument of the program's own: its window, with what Qt takes
    Backup,   // --backup [--all-file-types] [--quick] [--keep-versions N]: one run of the saved selection
    ListVersions,  // --list-versions PATH: the earlier versions of one source file
    Help,     // --help
    Version,  // --version
    Invalid,  // anything else; `problem` says what is wrong
};

struct CommandLine {
    Request request = Request::OpenWindow;
    bool allFileTypes = false;
    bool quick = false;
    // Set by --keep-versions N.
    std::optional<unsigned> keepVersions;
    // The source file of --list-versions.
    std::string listed;
    std::string problem;
};

// The arguments that follow the program's name in main's argv.
std::vector<std::string> argumentsOf(int argc, char* argv[]);

// What the window program says first to a console it was started from on a
// run: that the console does not wait for it, and which program it waits for.
const char* windowProgramInConsoleNote();

// Reads the arguments that follow the program's name. Arguments of two
// dashes are the program's own; where there are none, the rest (of one dash,
// Qt's) are for the window. Never throws.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints on `host`: how to call the program, what --backup's
// exit status means and where the program keeps its files; on Windows also
// which of its two executables a console or Task Scheduler takes, and how
// to have Task Scheduler run it daily.
std::string usageText(platform::PathStyle host);

// The line --version prints.
std::string versionText();

// The program's command line as main receives it. Carries out every request
// but OpenWindow, which is left to the caller (nullopt), and returns the exit
// status. A backup uses the host's services (thisHost) and writes to the
// standard output and error; nothing of a display is touched.
std::optional<int> runCommandLine(int argc, char* argv[]);

}  // namespace entry
