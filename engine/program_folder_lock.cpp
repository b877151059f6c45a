/*
 * Builds the lock file's path inside the program folder and hands back whatever the attempt to
 * acquire it gives.
 */
#include "engine/program_folder_lock.h"

#include "engine/selection.h"
#include "platform/program_folder.h"

namespace engine {

std::optional<platform::FileLock> lockProgramFolder(const std::string& programFolder) {
    return platform::FileLock::tryAcquire(platform::programFile(programFolder, kLockFile));
}

}  // namespace engine
