#pragma once

// Internal to the host services: what an AtomicFile holds on POSIX.

#include <sys/types.h>

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/posix/descriptor.h"

namespace platform {

class AtomicFile::Handle {
public:
    // Discards the temporary: a name it still has goes while it is locked.
    ~Handle();

    // The temporary, open for writing; -1 once it is closed for the commit.
    Descriptor file{-1};
    // The path of the temporary's own name; empty while it has none.
    std::string name;
    // A second descriptor of a named temporary that keeps its lock from the
    // close until the rename; its own close reports nothing new.
    Descriptor lockHolder{-1};
    // The bits the file takes with its name; none for the host's default.
    std::optional<mode_t> permissions;
    // The access and modification times its writer gave it, which a drive
    // whose driver moves them in a rename (FAT) gets again after it.
    std::optional<std::array<struct timespec, 2>> times;
};

}  // namespace platform
