#pragma once

// Fixtures that each host makes its own way; one source per host.

#include <functional>
#include <string>

#include "platform/failure.h"

namespace test_support {

// The failure the host gives for a drive whose medium is gone, met while
// listing the folder at `path`.
platform::Failure deviceUnavailableFailure(const std::string& path);

// Makes the file read-only the host's way: no write bits on POSIX, the
// read-only attribute on Windows.
void makeReadOnly(const std::string& path);

// The host's description of the refusal to replace a read-only file.
std::string readOnlyDescription();

// The host's description of the failure that `failing` throws; empty when it
// throws none.
inline std::string descriptionOf(const std::function<void()>& failing) {
    try {
        failing();
    } catch (const platform::Failure& failure) {
        return failure.description();
    }
    return {};
}

// A folder on a drive that is not plugged in: below `mediaFolder` on POSIX,
// where the caller tells the run that it holds removable drives; on a drive
// letter that names no drive on Windows (empty when every letter is taken).
std::string absentDriveFolder(const std::string& mediaFolder);

// Writes a file in `folder` that the host hides and returns its name: `name`
// with a leading "." on POSIX, `name` with the hidden attribute on Windows.
std::string writeHiddenFile(const std::string& folder, const std::string& name, const std::string& content);

// Makes a folder in `folder` that the host hides, as writeHiddenFile does a
// file, and returns its name.
std::string makeHiddenFolder(const std::string& folder, const std::string& name);

// Makes an entry in `folder` that a listing passes over as a system entry and
// returns its name: a FIFO named `name` on POSIX, a file named `name` with
// the system attribute on Windows.
std::string makeSystemEntry(const std::string& folder, const std::string& name);

// POSIX alone, where files and folders have permission bits.

// The permission bits of `path` (set-id and sticky bits included), or -1
// when it cannot be looked at.
int permissionsOf(const std::string& path);

// The tests run under the umask most desktops have, 022, whatever the
// shell's: the program reads its umask once, at its first file. A test that
// counts on that mask says so by holding one of these, which refuses any
// other mask.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
};

}  // namespace test_support
