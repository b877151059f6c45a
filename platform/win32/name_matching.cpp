#include "platform/name_matching.h"

#include <windows.h>


#include "platform/failure.h"
#include "platform/name_probe.h"
#include "platform/temporary_name.h"
#include "platform/win32/system_failure.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_file.h"

namespace platform {

namespace {

bool found(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

NameMatching nameMatchingOf(const std::string& folder) {
    const std::string prefix = folder.empty() || folder.back() != '\\' ? folder + '\\' : folder;
    std::string path;
    HANDLE file = INVALID_HANDLE_VALUE;
    while (file == INVALID_HANDLE_VALUE) {
        path = prefix + uniqueTemporaryName();
        // Held open unshared, as every live temporary is, so that a run
        // clearing stale ones in the folder cannot open it and leaves it be;
        // it goes when the handle closes.
        file = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) throw systemFailure(kCreatingFile, error, path);
        }
    }
    FileHandle probe(file);
    const NameMatching matching = matchingOfProbe(path, prefix.size(), found);
    probe.close(kDeleting, path);
    return matching;
}

}  // namespace platform
