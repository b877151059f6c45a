/*
 * Gives the tests the Windows form of conditions that differ by host. Read-only, hidden and system
 * entries are ordinary files or folders marked through addAttribute, which needs the entry to
 * exist, so creation comes first. Names come back unchanged, since hiding here is an attribute and
 * not part of the name.
 */
#include "tests/support/host_fixture.h"

#include <windows.h>

#include <stdexcept>

#include "platform/win32/system_failure.h"
#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

void addAttribute(const std::string& path, DWORD attribute) {
    const std::wstring wide = hostPath(path).wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Setting attributes replaces the whole set, so the new one is joined to those present. The
    // failure value is tested first, as it has every bit set.
    if (attributes == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(wide.c_str(), attributes | attribute)) {
        throw std::runtime_error("cannot set an attribute of " + path);
    }
}

}  // namespace

platform::Failure deviceUnavailableFailure(const std::string& path) {
    return platform::Failure(platform::kListingFolder, ERROR_NOT_READY, "The device is not ready.", path);
}

void makeReadOnly(const std::string& path) { addAttribute(path, FILE_ATTRIBUTE_READONLY); }

std::string readOnlyDescription() { return platform::systemMessage(ERROR_ACCESS_DENIED); }

std::string absentDriveFolder(const std::string&) {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter >= 'D'; --letter) {
        // Bit 0 stands for A, so D is bit 3 and Q is bit 16. The search runs down from Q: with
        // only C and Q in use it returns "P:\BACKUP". When all of D to Q are taken, the result is
        // empty.
        if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":\\BACKUP";
    }
    return {};
}

std::string writeHiddenFile(const std::string& folder, const std::string& name, const std::string& content) {
    writeFile(folder + "\\" + name, content);
    addAttribute(folder + "\\" + name, FILE_ATTRIBUTE_HIDDEN);
    return name;
}

std::string makeHiddenFolder(const std::string& folder, const std::string& name) {
    makeFolders(folder + "\\" + name);
    addAttribute(folder + "\\" + name, FILE_ATTRIBUTE_HIDDEN);
    return name;
}

std::string makeSystemEntry(const std::string& folder, const std::string& name) {
    writeFile(folder + "\\" + name, "system");
    addAttribute(folder + "\\" + name, FILE_ATTRIBUTE_SYSTEM);
    return name;
}

}  // namespace test_support
