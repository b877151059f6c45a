#include "engine/selection.h"

#include <cerrno>

#include "platform/failure.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

// The lines of a selection file; a missing file is created empty so that the
// next start finds it, and gives no lines.
std::vector<std::string> readOrCreate(const std::string& path) {
    if (!platform::plainFileExists(path)) {
        platform::createEmptyFile(path);
        return {};
    }
    return platform::readLines(path);
}

}  // namespace

std::string defaultTargetFolder(platform::PathStyle style) {
    return style == platform::PathStyle::Windows ? "C:\\temp" : "/tmp";
}

std::string loadTargetFolder(const std::string& programFolder) {
    const std::vector<std::string> lines = readOrCreate(platform::programFile(programFolder, kTargetFolderFile));
    return lines.empty() ? defaultTargetFolder(platform::hostStyle()) : lines.back();
}

std::vector<std::string> loadSourceFolders(const std::string& programFolder) {
    return readOrCreate(platform::programFile(programFolder, kFolderListFile));
}

void saveTargetFolder(const std::string& programFolder, const std::string& target) {
    if (holdsLineBreak(target)) {
        throw lineBreakFailure(target);
    }
    platform::writeLinesAtomically(platform::programFile(programFolder, kTargetFolderFile), {target});
}

void saveSourceFolders(const std::string& programFolder, const std::vector<std::string>& folders) {
    platform::writeLinesAtomically(platform::programFile(programFolder, kFolderListFile), folders);
}

bool holdsLineBreak(const std::string& entry) {
    return entry.find_first_of("\r\n") != std::string::npos;
}

platform::Failure lineBreakFailure(const std::string& entry) {
    return platform::Failure(EINVAL, "Folder name holds a line break and cannot be saved", entry);
}

}  // namespace engine
