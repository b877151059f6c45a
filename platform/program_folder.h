#pragma once

#include <string>

namespace platform {

// The program folder, where the selection files and the log live, without a
// trailing separator: programFolderFor the folder of the running executable.
// Throws Failure when the host cannot tell that folder, or as
// programFolderFor.
std::string programFolder();

// The program folder for an executable in `executableFolder`: that folder
// when this user can write it and it is no installation (a build folder, a
// copy of the program in a folder of its own); otherwise the user's data
// folder for the program, $XDG_DATA_HOME/brisquel-drawing-backup or, when
// XDG_DATA_HOME is unset or relative, $HOME/.local/share/brisquel-drawing-backup.
// An installation never holds the program's files, whoever runs it, root
// included: on POSIX it is a system program folder (/usr/bin, /bin,
// /usr/local/bin, /opt/<package>/bin and the like) or a <prefix>/bin whose
// <prefix>/share/applications holds the program's desktop entry (a package
// or `cmake --install` under any prefix); on Windows a folder its installer
// put it in (the uninstaller uninstall.exe beside it, or the folder the
// program's uninstall entry records) or one under Program Files, whoever may
// write it and however the path is spelt (a short 8.3 form names the same
// folder), and the user's folder there is
// %LOCALAPPDATA%\Brisquel Drawing Backup.
// That folder and the missing ones above it are created, readable by this
// user alone. Throws Failure when neither variable gives an absolute folder
// (on Windows: the system cannot tell its known folders), a folder cannot be
// created, or the data folder found there is not this user's own ("The
// folder belongs to another user (uid 1001)") or others may write to it
// ("Other users may write to the folder (mode 0777)"): the log and the lock
// kept there would be theirs to turn.
std::string programFolderFor(const std::string& executableFolder);

// The path of a file named `name` in `programFolder`, in the host's form.
std::string programFile(const std::string& programFolder, const char* name);

// The folder current for the process. Throws Failure when the host cannot
// tell it (it was deleted, or its path is too long).
std::string currentFolder();

}  // namespace platform
