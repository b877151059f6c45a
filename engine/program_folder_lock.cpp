#include "engine/program_folder_lock.h"

#include "engine/selection.h"

namespace engine {

std::optional<platform::FileLock> lockProgramFolder(const std::string& programFolder) {
    return platform::FileLock::tryAcquire(programFile(programFolder, kLockFile));
}

}  // namespace engine
