#include "engine/selection.h"

#include <cerrno>

#include "platform/failure.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace engine {

namespace {

constexpr platform::Operation kLoadingTarget{"load the target folder from", "loading the target folder from"};
constexpr platform::Operation kLoadingFolderList{"load the folder list from", "loading the folder list from"};
constexpr platform::Operation kSavingTarget{"save the target folder to", "saving the target folder to"};
constexpr platform::Operation kSavingFolderList{"save the folder list to", "saving the folder list to"};
constexpr platform::Operation kBackingUpFolder{"back up the folder", "backing up"};

// Runs `step`, telling a failure in it as one of `operation`: the user reads
// what the program was doing, not which call of the host failed.
template <class Step>
auto as(platform::Operation operation, Step step) {
    try {
        // A step that returns nothing, as in the saves, works here too: the deduced return type is
        // then void. An exception other than Failure passes through unchanged.
        return step();
    } catch (const platform::Failure& failure) {
        throw failure.withOperation(operation);
    }
}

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
    const std::vector<std::string> lines =
        as(kLoadingTarget, [&] { return readOrCreate(platform::programFile(programFolder, kTargetFolderFile)); });
    // A file holding /mnt/a and then /mnt/b gives /mnt/b. The default is only returned, not
    // written back, so the file stays empty until a save.
    return lines.empty() ? defaultTargetFolder(platform::hostStyle()) : lines.back();
}

std::vector<std::string> loadSourceFolders(const std::string& programFolder) {
    return as(kLoadingFolderList, [&] { return readOrCreate(platform::programFile(programFolder, kFolderListFile)); });
}

void saveTargetFolder(const std::string& programFolder, const std::string& target) {
    const std::string file = platform::programFile(programFolder, kTargetFolderFile);
    // Checked before anything is written, so a refused name leaves the saved target as it was.
    // Written out, "/mnt/a\nb" would come back as two lines, and loadTargetFolder would take "b".
    if (holdsLineBreak(target)) {
        throw platform::Failure(kSavingTarget, EINVAL, "The folder's name holds a line break", file);
    }
    as(kSavingTarget, [&] { platform::writeLinesAtomically(file, {target}); });
}

void saveSourceFolders(const std::string& programFolder, const std::vector<std::string>& folders) {
    const std::string file = platform::programFile(programFolder, kFolderListFile);
    // One folder the file cannot hold must not cost the others their place
    // in the next start's list, nor the timed runs their selection.
    std::vector<std::string> held;
    held.reserve(folders.size());
    const std::string* unheld = nullptr;
    for (const std::string& folder : folders) {
        if (platform::textFileCanHold(folder)) {
            held.push_back(folder);
        } else if (unheld == nullptr) {
            unheld = &folder;
        }
    }
    as(kSavingFolderList, [&] { platform::writeLinesAtomically(file, held); });
    if (unheld != nullptr) {
        throw platform::Failure(kSavingFolderList, EILSEQ,
                                "The folder " + *unheld +
                                    " holds a character the ANSI code page cannot hold; every other folder is saved",
                                file);
    }
}

bool holdsLineBreak(const std::string& entry) {
    return entry.find_first_of("\r\n") != std::string::npos;
}

platform::Failure lineBreakFailure(const std::string& entry) {
    // No host call has failed at this point, so EINVAL serves as the error code, and the entry
    // itself is given where other failures give a file.
    return platform::Failure(kBackingUpFolder, EINVAL, "Folder name holds a line break and cannot be saved", entry);
}

}  // namespace engine
