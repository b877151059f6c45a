#include "platform/earlier_copy.h"

#include <chrono>

#include "platform/failure.h"
#include "platform/file_ops.h"

namespace platform {

void copyAsEarlierVersion(const std::string& current, const std::string& version) {
    try {
        // The backup is the run's own, at rest: no program saves into it.
        copyFile(current, version, TargetFolder::JustCreated, WriteBack::WithFlush, UnchangedBy::Bytes,
                 std::chrono::milliseconds(0));
    } catch (const Failure& failure) {
        throw failure.withOperation(kKeepingEarlierVersion);
    }
}

}  // namespace platform
