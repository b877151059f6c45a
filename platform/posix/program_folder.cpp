#include "platform/program_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "platform/failure.h"
#include "platform/folder_chain.h"
#include "platform/path_rules.h"

namespace platform {

namespace {

constexpr Operation kFindingDataFolder{"find the user's data folder", "finding the user's data folder"};
constexpr Operation kUsingDataFolder{"use the data folder", "using the data folder"};

std::string executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0) throw Failure::fromErrno(kFindingProgramFolder, errno, "/proc/self/exe");
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t cut = path.rfind('/');
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// Where the system keeps its programs. A program there is installed,
// whoever may write the folder: root may write them all.
bool isSystemProgramFolder(const std::string& folder) {
    static constexpr std::string_view kFolders[] = {"/bin",           "/sbin",           "/usr/bin",   "/usr/sbin",
                                                    "/usr/local/bin", "/usr/local/sbin", "/usr/games", "/usr/local/games"};
    if (std::find(std::begin(kFolders), std::end(kFolders), folder) != std::end(kFolders)) return true;
    // /opt/<package>/bin, one folder below /opt.
    constexpr std::string_view kOpt = "/opt/";
    return folder.starts_with(kOpt) && folder.ends_with("/bin") && folder.find('/', kOpt.size()) == folder.size() - 4;
}

// An installation under any prefix (a package, `cmake --install --prefix`,
// a staging folder) puts the program in <prefix>/bin and its desktop entry
// in <prefix>/share/applications; a build or a copied program has none
// there.
bool holdsInstalledProgram(const std::string& folder) {
    constexpr std::string_view kBin = "/bin";
    if (!folder.ends_with(kBin)) return false;
    const std::string entry =
        folder.substr(0, folder.size() - kBin.size()) + "/share/applications/brisquel-drawing-backup.desktop";
    struct stat st {};
    return ::stat(entry.c_str(), &st) == 0;
}

// Creating files in a folder takes the right to write it and to search it.
bool writableByThisUser(const std::string& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The base folder for user data. A relative XDG_DATA_HOME is to be ignored,
// as the base directory rules ask.
std::string userDataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        throw Failure(kFindingDataFolder, ENOENT, "Neither XDG_DATA_HOME nor HOME names the user's data folder", "");
    }
    return std::string(home) + "/.local/share";
}

// The data folder holds the log and the lock: whoever else could write
// it could put a link there in their place, or files to be taken for the
// user's own selection. It must be this user's, and closed to others.
void ensureOwnAndClosed(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw Failure::fromErrno(kUsingDataFolder, errno, folder);
    if (!S_ISDIR(st.st_mode)) throw Failure::fromErrno(kUsingDataFolder, ENOTDIR, folder);
    if (st.st_uid != ::geteuid()) {
        throw Failure(kUsingDataFolder, EPERM,
                      "The folder belongs to another user (uid " + std::to_string(st.st_uid) + ")", folder);
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw Failure(kUsingDataFolder, EPERM, std::string("Other users may write to the folder (mode ") + mode + ")",
                      folder);
    }
}

}  // namespace

std::string programFolder() { return programFolderFor(executableFolder()); }

std::string programFolderFor(const std::string& executableFolder) {
    const bool installed = isSystemProgramFolder(executableFolder) || holdsInstalledProgram(executableFolder);
    if (!installed && writableByThisUser(executableFolder)) return executableFolder;
    const std::string folder = userDataHome() + "/brisquel-drawing-backup";
    createPrivateFolderChain(folder);
    ensureOwnAndClosed(folder);
    return folder;
}

std::string programFile(const std::string& programFolder, const char* name) {
    return programFolder + separator(PathStyle::Posix) + name;
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw Failure::fromErrno(kFindingCurrentFolder, errno, "");
    return buffer;
}

}  // namespace platform
