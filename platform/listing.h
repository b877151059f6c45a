#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Which kind of entry a listing yields.
enum class ListFilter {
    PlainFiles,  // regular files, for the backup run
    Folders,     // folders, for the folder list control
};

// One directory listing. Each object is a listing of its own, so a listing
// started elsewhere never disturbs it.
//
// A pattern ending in the separator lists every entry of that folder;
// otherwise its last part is a name pattern ("*.dwg") matched without regard
// to case. Hidden and system entries are never yielded: on Windows those
// with the hidden or system attribute; on POSIX a name with a leading "."
// and anything that is neither a regular file nor a folder once links are
// followed.
class DirectoryListing {
public:
    // Starts the listing. A folder that is missing (or is not a folder)
    // simply lists nothing. Throws Failure when the folder exists but cannot
    // be read (a vanished medium or device: see meansDeviceUnavailable).
    DirectoryListing(const std::string& pattern, ListFilter filter);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // The next matching name (no folder part), in the file system's order,
    // or nullopt at the end. Throws Failure when reading the folder fails.
    std::optional<std::string> next();

private:
    class OpenFolder;  // the host's handle; none when the folder is missing

    std::string folder_;
    std::string namePattern_;
    ListFilter filter_;
    std::unique_ptr<OpenFolder> open_;
};

// The names of the subfolders of `folder`, hidden ones left out, in the file
// system's order. Unlike a listing, a missing folder or a path that is not a
// folder is a failure here: a folder list cannot open what is not there.
// Throws Failure (a vanished medium or device: see meansDeviceUnavailable).
std::vector<std::string> subfoldersOf(const std::string& folder);

}  // namespace platform
