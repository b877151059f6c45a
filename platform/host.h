#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace platform {

// The program folder, where the selection files and the log live, without a
// trailing separator: programFolderFor the folder of the running executable.
// Throws Failure when the host cannot tell that folder, or as
// programFolderFor.
std::string programFolder();

// The program folder for an executable in `executableFolder`: that folder
// when this user can write it (a build folder, a copy of the program in a
// folder of its own); otherwise, as for an installed program, the user's data
// folder for the program, $XDG_DATA_HOME/brisquel-drawing-backup or, when
// XDG_DATA_HOME is unset or relative, $HOME/.local/share/brisquel-drawing-backup.
// That folder and the missing ones above it are created, readable by this
// user alone. Throws Failure when neither variable gives an absolute folder,
// or a folder cannot be created.
std::string programFolderFor(const std::string& executableFolder);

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
