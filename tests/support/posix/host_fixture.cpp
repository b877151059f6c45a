/*
 * Gives the tests the POSIX form of conditions that differ by host: expected failures, read-only
 * and hidden entries, a fifo as the system entry. Hiding is done by a leading dot, so the hiding
 * helpers return the name really created, which callers must use from then on. A static
 * initializer also sets the process's umask to 022, the one value ScopedUmask accepts.
 */
#include "tests/support/host_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace test_support {

platform::Failure deviceUnavailableFailure(const std::string& path) {
    return platform::Failure::fromErrno(platform::kListingFolder, ENOMEDIUM, path);
}

void makeReadOnly(const std::string& path) {
    if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("chmod " + path);
}

std::string readOnlyDescription() { return std::strerror(EACCES); }

std::string absentDriveFolder(const std::string& mediaFolder) { return mediaFolder + "/BACKUP"; }

std::string writeHiddenFile(const std::string& folder, const std::string& name, const std::string& content) {
    writeFile(folder + "/." + name, content);
    return "." + name;
}

std::string makeHiddenFolder(const std::string& folder, const std::string& name) {
    makeFolders(folder + "/." + name);
    return "." + name;
}

std::string makeSystemEntry(const std::string& folder, const std::string& name) {
    if (mkfifo((folder + "/" + name).c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + name);
    return name;
}

// Keeps the set-id and sticky bits beside the nine permission bits; -1 means that stat failed.
int permissionsOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

namespace {

constexpr mode_t kTestsUmask = 022;

// Before main, so before the program's code reads the mask.
[[maybe_unused]] const mode_t shellUmask = ::umask(kTestsUmask);

}  // namespace

ScopedUmask::ScopedUmask(unsigned mask) {
    // No mask is switched here: 022 is already in force, so a request for another value throws.
    if (mask != kTestsUmask) throw std::logic_error("the tests run under umask 022 alone");
}

ScopedUmask::~ScopedUmask() = default;

}  // namespace test_support
