#pragma once

// Internal to the host services: what an OpenFolder holds on POSIX.

#include <sys/stat.h>

#include "platform/folder_chain.h"
#include "platform/posix/descriptor.h"

namespace platform {

class OpenFolder::Handle {
public:
    Handle(Descriptor folder, const struct stat& status) noexcept : folder(std::move(folder)), status(status) {}

    // The folder, open for the *at calls to work in (perhaps only as a path:
    // O_PATH).
    Descriptor folder;
    // What it was when it was opened.
    struct stat status;
};

}  // namespace platform
