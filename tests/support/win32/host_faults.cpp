#include "tests/support/host_faults.h"

#include <windows.h>

#include <random>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace test_support {

std::vector<Temporaries> hostTemporaryKinds() { return {Temporaries::Named}; }

// Every temporary is a named one already.
TemporariesOfKind::TemporariesOfKind(Temporaries) : earlier_(false) {}

TemporariesOfKind::~TemporariesOfKind() = default;

bool hostFaultPending() { return false; }

// What a writer that was ended leaves on Windows: the system closes its
// handle, so the temporary stays, hidden, part written and held by no one.
void leaveStaleTemporary(const std::string& target) {
    std::random_device random;
    std::string name = ".drawing-backup-";
    for (int i = 0; i < 16; ++i) name += "0123456789abcdef"[random() % 16];
    name += ".tmp";
    ASSERT_TRUE(platform::isTemporaryName(name)) << name;
    const std::string path = target.substr(0, target.find_last_of("\\/") + 1) + name;
    writeFile(path, "part of a file");
    const std::wstring wide = hostPath(path).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN)) << path;
}

}  // namespace test_support
