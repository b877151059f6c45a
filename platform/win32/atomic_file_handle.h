#pragma once

// Internal to the host services: what an AtomicFile holds on Windows.

#include <string>

#include "platform/atomic_file.h"
#include "platform/win32/win32_file.h"

namespace platform {

class AtomicFile::Handle {
public:
    explicit Handle(HANDLE opened, std::string temporary) noexcept : file_(opened), name_(std::move(temporary)) {}
    // Discards the temporary: a name it still has goes.
    ~Handle();

    // The temporary, open for writing, for the host services that write into
    // it directly.
    HANDLE descriptor() const noexcept { return file_.get(); }

private:
    friend class AtomicFile;
    // Moves the temporary to the target's name, through to the disk before
    // it returns, and closes it. Returns false when `replace` is off and the
    // name is taken.
    bool moveTo(const std::string& target, bool replace);

    // The temporary, open for writing while it bears its own name. It shares
    // nothing but its deletion and renaming, so no other writer opens it and
    // removeStaleTemporaries, which asks for it unshared, leaves it alone.
    FileHandle file_;
    // The path of the temporary's own name; empty once it bears the target's.
    std::string name_;
};

}  // namespace platform
